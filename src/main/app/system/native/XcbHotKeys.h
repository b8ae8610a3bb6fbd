#pragma once

#include <expected>
#include <memory>
#include <string>

#include "app/system/hotkeys/HotKeyService.h"

namespace marvokel::native {

// Global hot keys through the X server the app's windows live on: each
// combination is grabbed on the root window, also with Caps Lock and Num
// Lock on, and the presses are read from the toolkit's event stream. A
// combination another program holds is refused (BadAccess). Fails when the
// app does not run on X11. Main thread only; `callback` runs there.
std::expected<std::unique_ptr<hotkeys::HotKeyService>, std::string> create_xcb_hotkey_service(
    hotkeys::HotKeyCallback callback);

}  // namespace marvokel::native
