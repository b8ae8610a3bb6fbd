#include "app/ui/color_picker/ColorMath.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/theme/color/Color.h"

namespace marvokel::color_picker {
namespace {

constexpr float kEpsilon = 1.1920929e-7f;

std::uint8_t to_byte(float channel) {
  const float scaled = std::round(channel * 255.0f);  // halves away from zero
  return static_cast<std::uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

std::string format_rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return fmt::format("#{:02x}{:02x}{:02x}", r, g, b);
}

}  // namespace

Hsv text_to_hsv(std::string_view text) {
  const color::Rgba c = color::parse_css_color(text);
  const float max = std::max({c.r, c.g, c.b});
  const float min = std::min({c.r, c.g, c.b});
  const float delta = max - min;
  float h = 0;
  if (delta > kEpsilon) {
    if (max == c.r) {
      h = 60.0f * std::fmod((c.g - c.b) / delta, 6.0f);
    } else if (max == c.g) {
      h = 60.0f * ((c.b - c.r) / delta + 2.0f);
    } else {
      h = 60.0f * ((c.r - c.g) / delta + 4.0f);
    }
    if (h < 0) h += 360.0f;
  }
  const float s = max <= kEpsilon ? 0.0f : delta / max;
  return {h, s, max};
}

std::string hsv_to_text(Hsv hsv) {
  const float c = hsv.v * hsv.s;
  float sector = std::fmod(hsv.h / 60.0f, 6.0f);
  if (sector < 0) sector += 6.0f;
  const float x = c * (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f));
  float r = 0, g = 0, b = 0;
  switch (static_cast<int>(std::floor(sector))) {
    case 0: r = c, g = x, b = 0; break;
    case 1: r = x, g = c, b = 0; break;
    case 2: r = 0, g = c, b = x; break;
    case 3: r = 0, g = x, b = c; break;
    case 4: r = x, g = 0, b = c; break;
    default: r = c, g = 0, b = x; break;
  }
  const float m = hsv.v - c;
  return format_rgb(to_byte(r + m), to_byte(g + m), to_byte(b + m));
}

std::uint64_t splitmix64_mix(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9ull;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebull;
  z ^= z >> 31;
  return z;
}

std::string random_color_at(std::optional<std::uint64_t> nanoseconds) {
  const std::uint64_t seed = nanoseconds ? *nanoseconds + kGoldenGamma : kGoldenGamma;  // wraps
  const std::uint64_t z = splitmix64_mix(seed);
  return format_rgb(static_cast<std::uint8_t>(z >> 40), static_cast<std::uint8_t>(z >> 24),
                    static_cast<std::uint8_t>(z >> 8));
}

std::optional<std::uint64_t> nanoseconds_since_epoch(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  if (since < std::chrono::system_clock::duration::zero()) return std::nullopt;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  // Seconds times 10^9 plus the nanoseconds, wrapping like the seed does.
  return static_cast<std::uint64_t>(seconds.count()) * 1'000'000'000ull + static_cast<std::uint64_t>(nanos.count());
}

std::string random_color() { return random_color_at(nanoseconds_since_epoch(std::chrono::system_clock::now())); }

std::optional<std::string> parse_hex_field(std::string_view text) {
  if (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  std::string out = "#";
  for (const char ch : text) {
    if (ch >= '0' && ch <= '9') {
      out.push_back(ch);
    } else if (ch >= 'a' && ch <= 'f') {
      out.push_back(ch);
    } else if (ch >= 'A' && ch <= 'F') {
      out.push_back(static_cast<char>(ch - 'A' + 'a'));
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace marvokel::color_picker
