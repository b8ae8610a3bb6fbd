#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marvokel::color_picker {

// The picker's colour: hue in degrees [0, 360), saturation and value in [0, 1].
struct Hsv {
  float h = 0, s = 0, v = 0;
  friend bool operator==(const Hsv&, const Hsv&) = default;
};

// Any colour text the app reads (unreadable text reads as black) in HSV.
Hsv text_to_hsv(std::string_view text);
// "#rrggbb", lower-case; hue taken modulo 360.
std::string hsv_to_text(Hsv hsv);

// Added to the clock's nanoseconds to seed the random colour, and the seed
// itself when the clock reads before the epoch.
inline constexpr std::uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ull;

// The SplitMix64 finaliser.
std::uint64_t splitmix64_mix(std::uint64_t z);
// The random colour's text for a wall-clock reading in nanoseconds since the
// Unix epoch (none: before the epoch).
std::string random_color_at(std::optional<std::uint64_t> nanoseconds_since_epoch);
// The random colour for now.
std::string random_color();

// Nanoseconds since the Unix epoch of a wall-clock time; none before it.
std::optional<std::uint64_t> nanoseconds_since_epoch(std::chrono::system_clock::time_point time);

// The hexadecimal field's text as a colour: six hex digits after an optional
// "#", in either case; nothing for any other text.
std::optional<std::string> parse_hex_field(std::string_view text);

}  // namespace marvokel::color_picker
