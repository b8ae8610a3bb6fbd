#pragma once

#include "app/intents/IntentId.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::intents {

// "pin", "open-in-editor" and "open-in-video-editor" from the tray or a
// shortcut: an open panel for one file; the chosen file opens in a pin
// window, the screenshot editor or the video editor. While one panel is open
// a second such intent does nothing. Main thread; returns at once.
void open_file_picker(state::AppContext& context, IntentCode code);

}  // namespace marvokel::intents
