#pragma once

#include <cstdint>

// The app-wide recorder phase, one atomic byte (state::recording_phase).
// The byte keeps its stored order (0 idle, 1 recording, 2 paused,
// 3 starting, 4 stopping); everyone else sees a Phase, numbered as the
// readers report it. The two orders meet only in RecorderPhase.cpp, and the
// table between them is its own inverse. Only the recording control writes it.
namespace marvokel::recording {

enum class Phase : std::uint8_t { idle = 0, starting = 1, stopping = 2, recording = 3, paused = 4 };

// The stored byte as a phase; a value that names none reads as idle.
Phase phase_of(std::uint8_t stored);
// The byte a phase is stored as.
std::uint8_t stored_byte(Phase phase);

Phase current_phase();
// Whole-byte exchange.
void set_phase(Phase phase);
// Starting becomes recording, only when the phase is still starting.
void confirm_start_phase();

}  // namespace marvokel::recording
