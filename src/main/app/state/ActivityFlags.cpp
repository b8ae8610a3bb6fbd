#include "app/state/ActivityFlags.h"

namespace marvokel::capture {

std::atomic<bool>& timer_capture_running() {
  static std::atomic<bool> running{false};
  return running;
}

std::atomic<bool>& scroll_capture_running() {
  static std::atomic<bool> running{false};
  return running;
}

}  // namespace marvokel::capture

namespace marvokel::settings_window {

std::atomic<bool>& mic_test_running() {
  static std::atomic<bool> running{false};
  return running;
}

std::atomic<bool>& camera_preview_shown() {
  static std::atomic<bool> shown{false};
  return shown;
}

}  // namespace marvokel::settings_window
