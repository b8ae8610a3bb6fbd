#include "app/recording/RecorderPhase.h"

#include "app/state/RecordingPhase.h"

namespace marvokel::recording {

std::uint8_t renumber(std::uint8_t value) {
  switch (value) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    case 4: return 2;
    default: return 0;
  }
}

Phase current_phase() { return static_cast<Phase>(renumber(state::recording_phase().load())); }

void set_phase(std::uint8_t stored) { state::recording_phase().exchange(stored); }

void confirm_start_phase() {
  std::uint8_t expected = kStoredStarting;
  state::recording_phase().compare_exchange_strong(expected, kStoredRecording);
}

}  // namespace marvokel::recording
