#pragma once

#include <cstdint>
#include <span>

namespace marvokel::os {

// Reads exactly `bytes.size()` bytes from `fd`, retrying partial and
// interrupted reads. False on an error or when the input ends first.
bool read_exact(int fd, std::span<std::uint8_t> bytes);

}  // namespace marvokel::os
