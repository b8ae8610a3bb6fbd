#pragma once

#include <cstdint>

// The app-wide recorder phase, one atomic byte (state::recording_phase).
// Stored values: 0 idle, 1 recording, 2 paused, 3 starting, 4 stopping.
// Readers see them renumbered (Phase); the renumbering is its own inverse.
// Only the recording control writes it.
namespace marvokel::recording {

enum class Phase : std::uint8_t { idle = 0, starting = 1, stopping = 2, recording = 3, paused = 4 };

inline constexpr std::uint8_t kStoredIdle = 0;
inline constexpr std::uint8_t kStoredRecording = 1;
inline constexpr std::uint8_t kStoredPaused = 2;
inline constexpr std::uint8_t kStoredStarting = 3;
inline constexpr std::uint8_t kStoredStopping = 4;

// Stored value to reported value and back (0↔0, 1↔3, 2↔4); anything else is 0.
std::uint8_t renumber(std::uint8_t value);

Phase current_phase();
// Whole-byte exchange of the stored value.
void set_phase(std::uint8_t stored);
// Starting becomes recording, only when the phase is still starting.
void confirm_start_phase();

}  // namespace marvokel::recording
