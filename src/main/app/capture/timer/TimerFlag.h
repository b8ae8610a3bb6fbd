#pragma once

// The process-wide timer-active flag: one timer capture at a time. Set by
// the hand-over of a timer selection, cleared once its countdown control is
// gone (or could not be shown, or the session moved on first). Any thread.
namespace marvokel::capture {

bool timer_capture_active();
// Sets the flag when it is clear; false when a timer capture already runs.
bool claim_timer_capture();
void clear_timer_capture();

}  // namespace marvokel::capture
