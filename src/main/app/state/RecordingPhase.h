#pragma once

#include <atomic>
#include <cstdint>

namespace marvokel::state {

// The process-wide recording phase byte the recording control writes; 0 is
// idle, 1 to 4 are the phases of a running recording.
std::atomic<std::uint8_t>& recording_phase();

// True for the phases 1 to 4; 0 and any value from 5 on are not recording.
bool is_recording(std::uint8_t phase);
bool is_recording();

}  // namespace marvokel::state
