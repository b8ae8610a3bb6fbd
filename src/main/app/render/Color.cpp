#include "app/render/Color.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/text/Utf8.h"

namespace marvokel::color {
namespace {

using canvas::ColorF;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<ColorF> parse_hex_digits(std::string_view digits) {
  std::uint8_t v[8];
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int d = hex_value(digits[i]);
    if (d < 0 || i >= 8) return std::nullopt;
    v[i] = std::uint8_t(d);
  }
  auto pair = [&](int i) { return std::uint8_t(v[i] * 16 + v[i + 1]); };
  switch (digits.size()) {
    case 3: return ColorF::from_rgba8(v[0] * 17, v[1] * 17, v[2] * 17, 255);
    case 4: return ColorF::from_rgba8(v[0] * 17, v[1] * 17, v[2] * 17, v[3] * 17);
    case 6: return ColorF::from_rgba8(pair(0), pair(2), pair(4), 255);
    case 8: return ColorF::from_rgba8(pair(0), pair(2), pair(4), pair(6));
    default: return std::nullopt;
  }
}

// A whole decimal number: optional sign, digits, fraction, exponent.
std::optional<float> parse_number(std::string_view s) {
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

// A channel byte from a piece: a number scaled by `number_scale`, or a
// percentage of 255; clamped to 0..255 and rounded half away from zero.
std::optional<std::uint8_t> parse_piece(std::string_view piece, float number_scale) {
  float value;
  if (!piece.empty() && piece.back() == '%') {
    const auto number = parse_number(text::trim_unicode_whitespace(piece.substr(0, piece.size() - 1)));
    if (!number) return std::nullopt;
    value = *number / 100.0f * 255.0f;
  } else {
    const auto number = parse_number(piece);
    if (!number) return std::nullopt;
    value = *number * number_scale;
  }
  if (std::isnan(value)) return std::uint8_t(0);
  return std::uint8_t(std::round(std::clamp(value, 0.0f, 255.0f)));
}

std::optional<ColorF> parse_functional(std::string_view text) {
  const auto open = text.find('(');
  const auto close = text.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  const std::string_view inner = text.substr(open + 1, close - open - 1);

  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= inner.size(); ++i) {
    if (i == inner.size() || inner[i] == ',' || inner[i] == '/') {
      const auto piece = text::trim_unicode_whitespace(inner.substr(start, i - start));
      if (!piece.empty()) pieces.push_back(piece);
      start = i + 1;
    }
  }
  if (pieces.size() < 3) return std::nullopt;
  std::uint8_t channels[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < std::min<std::size_t>(pieces.size(), 4); ++i) {
    const auto byte = parse_piece(pieces[i], i < 3 ? 1.0f : 255.0f);
    if (!byte) return std::nullopt;
    channels[i] = *byte;
  }
  return ColorF::from_rgba8(channels[0], channels[1], channels[2], channels[3]);
}

}  // namespace

std::optional<ColorF> parse_color(std::string_view input) {
  const std::string_view text = text::trim_unicode_whitespace(input);
  if (text.empty()) return std::nullopt;
  if (text == "transparent" || text == "none") return ColorF{0, 0, 0, 0};
  if (text == "black") return ColorF{0, 0, 0, 1};
  if (text == "white") return ColorF{1, 1, 1, 1};
  if (text.starts_with('#')) return parse_hex_digits(text.substr(1));
  if (text.starts_with("rgb")) return parse_functional(text);
  return std::nullopt;
}

ColorF parse_or(std::string_view text, ColorF fallback) {
  return parse_color(text).value_or(fallback);
}

}  // namespace marvokel::color
