#pragma once

#include <atomic>

// Process-wide flags of flows that must not be disturbed by the idle memory
// reclaim. Each is set by the flow it names while that flow runs and read
// without locking.
namespace marvokel::capture {

// A timer capture runs (the flow sets it with compare-and-swap).
std::atomic<bool>& timer_capture_running();
// A scroll capture runs.
std::atomic<bool>& scroll_capture_running();

}  // namespace marvokel::capture

namespace marvokel::settings_window {

// The Devices page's microphone test runs.
std::atomic<bool>& mic_test_running();
// The Devices page shows the camera preview.
std::atomic<bool>& camera_preview_shown();

}  // namespace marvokel::settings_window
