#include "app/main/InstanceCommands.h"

#include <type_traits>

#include "app/config/SettingsStore.h"
#include "app/intents/ShellActions.h"
#include "app/main/CommandLine.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/windows/history/HistoryOpener.h"

namespace marvokel::main {
namespace {

void activate(state::AppContext& context) {
  // A later launch without arguments brings back a hidden tray icon, else
  // shows the history.
  std::shared_ptr<config::SettingsStore> store;
  if (context.app_state) store = context.app_state->settings->store();
  if (store && store->snapshot().general.hide_menu_bar_icon) {
    store->update([](config::SettingsConfig& settings) { settings.general.hide_menu_bar_icon = false; });
    state::apply_settings(context);
  } else {
    history_window::open_history(context, std::nullopt);
  }
  if (context.actions.activate) context.actions.activate();
}

}  // namespace

void carry_out_instance_command(state::AppContext& context, const single_instance::InstanceCommand& command) {
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, single_instance::Activate>) {
          activate(context);
        } else if constexpr (std::is_same_v<T, single_instance::OpenPaths>) {
          for (const auto& path : c.paths) open_path_argument(context, path);
        } else {
          run_intent_by_name(context, c.id, c.extra);
        }
      },
      command);
}

void forward_instance_commands(single_instance::CommandReceiver receiver, state::AppContext& context) {
  // The handler works on the context, so the task ends with it, not with the
  // application object, which outlives it.
  single_instance::start_command_task(context.continuations.get(), std::move(receiver),
                                      [&context](single_instance::InstanceCommand command) {
                                        carry_out_instance_command(context, command);
                                      });
}

}  // namespace marvokel::main
