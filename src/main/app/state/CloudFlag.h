#pragma once

#include <functional>

namespace marvokel::state {

struct AppContext;

// Sets a window's cloud-upload flag: turning it on is ignored unless cloud
// upload is available in the current settings (enabled, provider complete);
// otherwise the flag takes `value` and the window is redrawn. True when the
// flag took the value.
bool set_cloud_flag(bool& window_flag, bool value, const AppContext& context, const std::function<void()>& redraw);

}  // namespace marvokel::state
