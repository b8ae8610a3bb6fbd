#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Standard Base64 (RFC 4648: "+" and "/", "=" padding).
namespace marvokel::encoding {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict decoding: only the canonical form of some byte string is accepted.
// The length is a multiple of four, every character is of the alphabet, "="
// appears only as the one or two last characters, and the bits that padding
// leaves unused are zero. Anything else (white space included) is refused.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace marvokel::encoding
