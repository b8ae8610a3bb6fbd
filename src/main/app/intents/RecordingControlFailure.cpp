#include "app/intents/RecordingControlFailure.h"

#include "app/system/Notification.h"

namespace marvokel::intents {
namespace {

constexpr const char* kRecordingControlFailed = "Recording control failed";

}  // namespace

std::string error_text(const std::exception& error) {
  std::string text = error.what();
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    text += ": " + error_text(cause);
  } catch (...) {
    // A cause that is no exception object has no message to add.
  }
  return text;
}

std::string error_text(const daemon::DaemonError& error) { return error.text(); }

void report_recording_control_failure(const std::exception& error) {
  notification::notify(kRecordingControlFailed, error_text(error));
}

void report_recording_control_failure(const daemon::DaemonError& error) {
  notification::notify(kRecordingControlFailed, error_text(error));
}

}  // namespace marvokel::intents
