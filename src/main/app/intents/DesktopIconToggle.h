#pragma once

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::intents {

// The intent "toggle-desktop-icons": after every earlier toggle and capture
// hold release, shows the icons when the app hid them, else hides them, on
// the background pool; then re-applies the settings so the tray's row
// follows. Failures are only logged. Main thread.
void toggle_desktop_icons(state::AppContext& context);

}  // namespace marvokel::intents
