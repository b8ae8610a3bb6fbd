#pragma once

#include <cstdint>
#include <optional>

namespace marvokel::platform {

// The refresh rate of the mode the display (a Display::id: a RandR output)
// shows now, in whole frames per second, rounded; nothing when the output has
// no mode or the rate cannot be told.
std::optional<int> displayRefreshRate(std::uint32_t displayId);

// Frames per second of a mode's timings; nothing for incomplete timings.
std::optional<int> modeRefreshRate(std::uint32_t dotClock, std::uint32_t hTotal, std::uint32_t vTotal);

}  // namespace marvokel::platform
