#pragma once

#include <cstdint>

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::main {

// The desktop's appearance changed to `mode` (1 light, 2 dark): when
// appearance.mode follows the system and the installed theme has the other
// mode, the theme is installed again in `mode` and the settings re-applied
// so the tray follows. Otherwise nothing changes.
void follow_system_appearance(state::AppContext& context, std::uint8_t mode);

}  // namespace marvokel::main
