#pragma once

namespace marvokel::state {
struct AppContext;
}

// The temporary keys as the flows that need them switch them; nothing
// happens before the native shell exists.
namespace marvokel::hotkeys {

// Escape before a recording starts.
void set_prerecording_escape(state::AppContext& context, bool on);
// Enter and Escape during a scroll capture.
void set_scroll_capture_keys(state::AppContext& context, bool on);
// The global shortcuts let go while a shortcut is recorded.
void suspend_shortcuts(state::AppContext& context, bool on);

}  // namespace marvokel::hotkeys
