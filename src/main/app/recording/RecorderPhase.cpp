#include "app/recording/RecorderPhase.h"

#include "app/state/RecordingPhase.h"

namespace marvokel::recording {

Phase phase_of(std::uint8_t stored) {
  return stored <= std::uint8_t(Phase::stopping) ? static_cast<Phase>(stored) : Phase::idle;
}

Phase current_phase() { return phase_of(state::recording_phase().load()); }

void set_phase(Phase phase) { state::recording_phase().exchange(std::uint8_t(phase)); }

void confirm_start_phase() {
  auto expected = std::uint8_t(Phase::starting);
  state::recording_phase().compare_exchange_strong(expected, std::uint8_t(Phase::recording));
}

}  // namespace marvokel::recording
