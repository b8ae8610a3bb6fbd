#include "app/main/FollowAppearance.h"

#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/theme/Appearance.h"

namespace marvokel::main {

void follow_system_appearance(state::AppContext& context, std::uint8_t mode) {
  const auto handles = state::handles(context);
  if (!handles.settings) return;
  const config::SettingsConfig settings = handles.settings->store()->snapshot();
  if (theme::parse_mode(settings.appearance.mode) != theme::kFollowSystem) return;
  if (theme::current_mode(context.theme) == mode) return;
  theme::reinstall(context.theme, mode, settings.appearance.theme);
  if (context.native_shell) state::apply_settings(context);
}

}  // namespace marvokel::main
