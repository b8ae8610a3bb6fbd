#pragma once

#include <expected>
#include <optional>
#include <string>

#include <QFuture>

#include "app/intents/IntentId.h"

namespace marvokel::state {
struct AppContext;
}

// Before another capture starts while a recording is being prepared, the
// switch closes the recording outline and the camera preview, then runs the
// capture that asked for it. UI thread only.
namespace marvokel::intents {

// A job the switch waits for: done, or the error it ended with.
using SwitchJobOutcome = std::expected<void, std::string>;

struct RecordingCaptureSwitch {
  // The recording control's pending camera-preview job; it stores the job
  // here and clears it when done.
  std::optional<QFuture<SwitchJobOutcome>> camera_preview_job;
  std::optional<IntentCode> target;  // runs once the switch is done
  bool busy = false;
};

// Takes the intent over when there is an outline or a camera preview to
// close (true), else false: nothing to switch. While busy: true, nothing else.
bool begin_recording_switch(std::optional<IntentCode> target, state::AppContext& context);
// Ends the capture overlay session and starts a switch without a target.
void recording_switch_done(state::AppContext& context);
// The overlay session no longer shows a recording outline.
void clear_recording_outline_flag(state::AppContext& context);

}  // namespace marvokel::intents

namespace marvokel::capture {

// What the pre-recording Escape asks first: when the switch holds a target,
// the target is dropped, the temporary Escape is switched off and the answer
// is true (the key press is used up).
bool take_session_flag(state::AppContext& context);

}  // namespace marvokel::capture
