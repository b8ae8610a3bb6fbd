#include "app/state/RecordingPhase.h"

namespace marvokel::state {

std::atomic<std::uint8_t>& recording_phase() {
  static std::atomic<std::uint8_t> phase{0};
  return phase;
}

bool is_recording(std::uint8_t phase) { return phase >= 1 && phase <= 4; }

bool is_recording() { return is_recording(recording_phase().load()); }

}  // namespace marvokel::state
