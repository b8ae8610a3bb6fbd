#pragma once

#include <cstdint>
#include <span>

namespace marvokel::icon {

// SipHash-1-3 (one compression round, three finalisation rounds) of `bytes`
// under the 128-bit key (k0, k1).
std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace marvokel::icon
