#include "app/recording/RecorderPhase.h"

#include "app/state/RecordingPhase.h"

namespace marvokel::recording {

namespace {
// Stored byte <-> reported value: 0<->0, 1<->3, 2<->4; anything else is 0.
std::uint8_t renumber(std::uint8_t value) {
  switch (value) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    case 4: return 2;
    default: return 0;
  }
}
}  // namespace

Phase phase_of(std::uint8_t stored) { return static_cast<Phase>(renumber(stored)); }

std::uint8_t stored_byte(Phase phase) { return renumber(std::uint8_t(phase)); }

Phase current_phase() { return phase_of(state::recording_phase().load()); }

void set_phase(Phase phase) { state::recording_phase().exchange(stored_byte(phase)); }

void confirm_start_phase() {
  auto expected = stored_byte(Phase::starting);
  state::recording_phase().compare_exchange_strong(expected, stored_byte(Phase::recording));
}

}  // namespace marvokel::recording
