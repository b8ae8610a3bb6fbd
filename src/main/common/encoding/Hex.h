#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace marvokel::encoding {

// Two lower-case hexadecimal digits per byte.
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace marvokel::encoding
