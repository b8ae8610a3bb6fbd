#pragma once

#include <cstdint>
#include <optional>

class QWidget;

namespace marvokel::state {
struct AppContext;
}
namespace marvokel::capture {
class Coordinator;
struct CaptureRequest;
}

// The app's entries into a scroll capture.
namespace marvokel::scroll {

// The purpose-4 branch of the coordinator's dispatch: starts a session with
// the settings as they are now, or refuses (notified) while one runs.
void start_scroll_capture(capture::Coordinator& coordinator, capture::CaptureRequest request);

// The "scroll-capture" intent: the area selection for a scroll capture,
// unless one is already active (then nothing happens).
void begin_scroll_capture(state::AppContext& context);

// The scroll-capture Enter and Escape hot keys.
void scroll_capture_enter(state::AppContext& context);
void scroll_capture_escape(state::AppContext& context);

// The overlay window kept open while the scroll capture of its session runs.
void register_scroll_owner(state::AppContext& context, std::uint64_t session_number, QWidget* window);
// Closes the owner windows of that session (when a number is given); gone
// windows are skipped.
void close_owner_windows(state::AppContext& context, std::optional<std::uint64_t> session_number);

}  // namespace marvokel::scroll
