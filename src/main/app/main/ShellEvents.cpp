#include "app/main/ShellEvents.h"

#include "app/capture/scroll/ScrollCaptureFlow.h"
#include "app/intents/RecordingCaptureSwitch.h"
#include "app/recording/RecordingControl.h"
#include "app/state/AppContext.h"
#include "app/state/RecordingPhase.h"
#include "app/system/hotkeys/HotKeys.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/tray_menu/TrayMenu.h"

namespace marvokel::main {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

void handle_app_event(state::AppContext& context, const intents::ShellEvent& event) {
  std::visit(Overloaded{
                 [&](const intents::RunIntent& e) { context.actions.run_intent(e.code, e.anchor); },
                 [&](const intents::HotKey& e) {
                   // An id that belongs to no registration is ignored.
                   if (!context.native_shell) return;
                   auto routed = context.native_shell->route_hotkey(e.id);
                   if (routed && !std::holds_alternative<intents::HotKey>(*routed)) handle_app_event(context, *routed);
                 },
                 [&](const intents::TrayClick& e) { tray_menu::open_tray_menu(e.anchor, context); },
                 [&](const intents::PreRecordingEscape&) {
                   // A switch in progress uses the key up: its capture is dropped.
                   if (capture::take_session_flag(context)) return;
                   // The held key never reaches the panel: a device menu it
                   // shows closes first, and the key stays held for the bar.
                   if (auto* panel = recording::RecordingControl::find_open();
                       panel && !state::is_recording() && panel->close_menus_on_escape())
                     return;
                   if (context.actions.set_prerecording_escape) context.actions.set_prerecording_escape(false);
                   if (auto* panel = recording::RecordingControl::find_open()) {
                     if (state::is_recording()) return;
                     panel->begin_stop();
                     registry::remove_window(registry::WindowKind::RecordingControl);
                     panel->end_session();
                   }
                 },
                 [&](const intents::ScrollCaptureEnter&) { scroll::scroll_capture_enter(context); },
                 [&](const intents::ScrollCaptureEscape&) { scroll::scroll_capture_escape(context); },
             },
             event);
}

void dispatch_app_events(state::AppContext& context) {
  context.shell_events.start([&context](const intents::ShellEvent& event) { handle_app_event(context, event); });
}

}  // namespace marvokel::main
