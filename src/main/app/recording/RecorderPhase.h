#pragma once

#include <cstdint>

// The app-wide recorder phase, one atomic byte (state::recording_phase)
// holding a Phase as it is: 0 idle, 1 recording, 2 paused, 3 starting,
// 4 stopping. Only the recording control writes it.
namespace marvokel::recording {

enum class Phase : std::uint8_t { idle = 0, recording = 1, paused = 2, starting = 3, stopping = 4 };

// The byte as a phase; a value that names none reads as idle.
Phase phase_of(std::uint8_t stored);

Phase current_phase();
// Whole-byte exchange.
void set_phase(Phase phase);
// Starting becomes recording, only when the phase is still starting.
void confirm_start_phase();

}  // namespace marvokel::recording
