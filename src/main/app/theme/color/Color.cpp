#include "app/theme/color/Color.h"

#include <QColor>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/text/Utf8.h"

namespace marvokel::color {
namespace {

constexpr float kEpsilon = 1.1920929e-7f;     // f32 machine epsilon
constexpr float kGamutSlack = 0.00001f;       // unmapped channels this close to [0, 1] count as inside
constexpr float kChromaPrecision = 0.0001f;   // bisection stops at this chroma interval
constexpr float kClipDistance = 0.02f;        // a clamped candidate this close in Oklab is good enough
constexpr float kDegreesToRadians = 0.017453292f;

std::string_view trim(std::string_view s) { return text::trim_unicode_whitespace(s); }

// A whole text as a number ("+1", "-.5", "2e-1", "inf"); one sign at most.
std::optional<float> parse_number(std::string_view s) {
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// As parse_number, but "inf" and "nan" fail too: an infinite chroma would
// never let the gamut search end.
std::optional<float> parse_finite(std::string_view s) {
  const auto value = parse_number(s);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// The colour keywords, spelt exactly so.
std::optional<Rgba> keyword_color(std::string_view s) {
  if (s == "white") return Rgba{1, 1, 1, 1};
  if (s == "black") return kOpaqueBlack;
  if (s == "transparent" || s == "none") return kTransparent;
  return std::nullopt;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// One oklch() component: "none" is 0, "N%" is scale * N / 100, a plain number as it is.
std::optional<float> parse_component(std::string_view s, float scale) {
  if (equals_ignoring_ascii_case(s, "none")) return 0.0f;
  if (s.ends_with('%')) {
    auto n = parse_finite(s.substr(0, s.size() - 1));
    if (!n) return std::nullopt;
    return scale * *n / 100.0f;
  }
  return parse_finite(s);
}

std::string_view strip_trailing_parens(std::string_view s) {
  while (s.ends_with(')')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> split_any(std::string_view s, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find_first_of(separators, start);
    pieces.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::vector<std::string_view> split_whitespace(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_ascii_space(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !is_ascii_space(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

Rgba parse_oklch(std::string_view rest) {
  const auto parts = split_any(strip_trailing_parens(rest), "/");
  const auto words = split_whitespace(parts[0]);
  if (words.size() < 3) return kOpaqueBlack;
  const auto l = parse_component(words[0], 1.0f);
  const auto c = parse_component(words[1], 0.4f);
  const auto h = parse_component(words[2], 1.0f);
  if (!l || !c || !h) return kOpaqueBlack;
  float alpha = 1.0f;
  if (parts.size() > 1) {
    if (auto a = parse_component(trim(parts[1]), 1.0f)) alpha = *a;
  }
  const float hue = *h * kDegreesToRadians;
  return oklab_to_srgb({*l, *c * std::cos(hue), *c * std::sin(hue), alpha});
}

Rgba parse_rgb(std::string_view text) {
  const std::size_t open = text.find('(');
  const std::string_view inner = open == std::string_view::npos ? std::string_view{} : text.substr(open + 1);
  std::vector<float> numbers;
  for (std::string_view piece : split_any(strip_trailing_parens(inner), ", /")) {
    piece = trim(piece);
    if (piece.empty()) continue;
    if (auto n = parse_finite(piece)) numbers.push_back(*n);
  }
  if (numbers.size() < 3) return kOpaqueBlack;
  auto channel = [](float v) { return std::clamp(v / 255.0f, 0.0f, 1.0f); };
  return {channel(numbers[0]), channel(numbers[1]), channel(numbers[2]),
          numbers.size() > 3 ? std::clamp(numbers[3], 0.0f, 1.0f) : 1.0f};
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::uint8_t> hex_byte(std::string_view pair) {
  const int hi = hex_digit(pair[0]), lo = hex_digit(pair[1]);
  if (hi < 0 || lo < 0) return std::nullopt;
  return static_cast<std::uint8_t>(hi * 16 + lo);
}

// A pair that is not a hex byte reads as 0 here.
float hex_pair(std::string_view pair) { return hex_byte(pair).value_or(0) / 255.0f; }

canvas::ColorF to_canvas(Rgba c) { return {c.r, c.g, c.b, c.a}; }

// 3, 4, 6 or 8 hex digits, every one of them hex; the short forms repeat
// each digit.
std::optional<canvas::ColorF> parse_canvas_hex(std::string_view digits) {
  std::array<std::uint8_t, 4> v{0, 0, 0, 255};
  if (digits.size() == 3 || digits.size() == 4) {
    for (std::size_t i = 0; i < digits.size(); ++i) {
      const int d = hex_digit(digits[i]);
      if (d < 0) return std::nullopt;
      v[i] = static_cast<std::uint8_t>(d * 17);
    }
  } else if (digits.size() == 6 || digits.size() == 8) {
    for (std::size_t i = 0; i < digits.size() / 2; ++i) {
      const auto byte = hex_byte(digits.substr(2 * i, 2));
      if (!byte) return std::nullopt;
      v[i] = *byte;
    }
  } else {
    return std::nullopt;
  }
  return canvas::ColorF::from_rgba8(v[0], v[1], v[2], v[3]);
}

// A channel byte from a functional piece: a number scaled by `number_scale`,
// or a percentage of 255; clamped to 0..255 and rounded half away from zero.
std::optional<std::uint8_t> parse_canvas_piece(std::string_view piece, float number_scale) {
  float value;
  if (piece.ends_with('%')) {
    const auto number = parse_number(trim(piece.substr(0, piece.size() - 1)));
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

// "rgb(...)"/"rgba(...)" with pieces between commas or slashes, every piece
// readable and at least three of them; a fourth is alpha, the rest ignored.
std::optional<canvas::ColorF> parse_canvas_functional(std::string_view text) {
  const auto open = text.find('(');
  const auto close = text.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  std::vector<std::string_view> pieces;
  for (std::string_view piece : split_any(text.substr(open + 1, close - open - 1), ",/")) {
    piece = trim(piece);
    if (!piece.empty()) pieces.push_back(piece);
  }
  if (pieces.size() < 3) return std::nullopt;
  std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
  for (std::size_t i = 0; i < std::min<std::size_t>(pieces.size(), 4); ++i) {
    const auto byte = parse_canvas_piece(pieces[i], i < 3 ? 1.0f : 255.0f);
    if (!byte) return std::nullopt;
    channels[i] = *byte;
  }
  return canvas::ColorF::from_rgba8(channels[0], channels[1], channels[2], channels[3]);
}

float decode_transfer(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

float encode_transfer(float x) {
  return x <= 0.0031308f ? 12.92f * x : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}

bool in_gamut(const Rgba& c) {
  auto inside = [](float v) { return v >= -kGamutSlack && v <= 1.0f + kGamutSlack; };
  return inside(c.r) && inside(c.g) && inside(c.b);
}

Rgba clamped(Rgba c) {
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), c.a};
}

std::uint8_t to_byte(float v) {
  // std::round rounds halves away from zero.
  return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
}

}  // namespace

Rgba parse_css_color(std::string_view text) {
  const std::string_view s = trim(text);
  if (s.starts_with('#')) return parse_hex(s);
  if (s.starts_with("oklch(")) return parse_oklch(s.substr(6));
  if (s.starts_with("rgb")) return parse_rgb(s);
  return keyword_color(s).value_or(kOpaqueBlack);
}

Rgba parse_hex(std::string_view text) {
  std::string_view s = trim(text);
  if (s.starts_with('#')) s.remove_prefix(1);
  if (s.size() != 6 && s.size() != 8) return kOpaqueBlack;
  return {hex_pair(s.substr(0, 2)), hex_pair(s.substr(2, 2)), hex_pair(s.substr(4, 2)),
          s.size() == 8 ? hex_pair(s.substr(6, 2)) : 1.0f};
}

std::optional<canvas::ColorF> parse_color(std::string_view input) {
  const std::string_view text = trim(input);
  if (const auto keyword = keyword_color(text)) return to_canvas(*keyword);
  if (text.starts_with('#')) return parse_canvas_hex(text.substr(1));
  if (text.starts_with("rgb")) return parse_canvas_functional(text);
  return std::nullopt;
}

canvas::ColorF parse_or(std::string_view text, canvas::ColorF fallback) { return parse_color(text).value_or(fallback); }

Oklab srgb_to_oklab(Rgba c) {
  const float r = decode_transfer(c.r), g = decode_transfer(c.g), b = decode_transfer(c.b);
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s, c.a};
}

Rgba oklab_to_srgb_unmapped(Oklab c) {
  const float l_ = c.l + 0.3963377774f * c.a + 0.2158037573f * c.b;
  const float m_ = c.l - 0.1055613458f * c.a - 0.0638541728f * c.b;
  const float s_ = c.l - 0.0894841775f * c.a - 1.2914855480f * c.b;
  const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  const float r = 4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s;
  const float g = -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s;
  const float b = -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s;
  return {encode_transfer(r), encode_transfer(g), encode_transfer(b), c.alpha};
}

Rgba oklab_to_srgb(Oklab c) {
  const float alpha = std::clamp(c.alpha, 0.0f, 1.0f);
  auto finish = [alpha](Rgba rgb) {
    rgb.a = alpha;
    return rgb;
  };
  if (!std::isfinite(c.l) || !std::isfinite(c.a) || !std::isfinite(c.b)) return finish({0, 0, 0, 0});
  const Rgba direct = oklab_to_srgb_unmapped(c);
  if (in_gamut(direct)) return finish(clamped(direct));
  if (c.l >= 1.0f) return finish({1, 1, 1, 0});
  if (c.l <= 0.0f) return finish({0, 0, 0, 0});

  const float hue = std::atan2(c.b, c.a);
  float low = 0.0f, high = std::hypot(c.a, c.b);
  while (high - low > kChromaPrecision) {
    const float mid = (low + high) / 2.0f;
    const Oklab probe{c.l, mid * std::cos(hue), mid * std::sin(hue), c.alpha};
    const Rgba candidate = oklab_to_srgb_unmapped(probe);
    if (in_gamut(candidate)) {
      low = mid;
      continue;
    }
    const Rgba clipped = clamped(candidate);
    const Oklab back = srgb_to_oklab(clipped);
    const float distance = std::sqrt((back.l - probe.l) * (back.l - probe.l) + (back.a - probe.a) * (back.a - probe.a) +
                                     (back.b - probe.b) * (back.b - probe.b));
    if (distance < kClipDistance) return finish(clipped);
    high = mid;
  }
  return finish(clamped(oklab_to_srgb_unmapped({c.l, low * std::cos(hue), low * std::sin(hue), c.alpha})));
}

Rgba mix(Rgba a, Rgba b, float p, float q) {
  float wa = p / 100.0f, wb = q / 100.0f;
  const float sum = wa + wb;
  if (sum <= kEpsilon) {
    wa = wb = 0.0f;
  } else {
    wa /= sum;
    wb /= sum;
  }
  const Oklab la = srgb_to_oklab(a), lb = srgb_to_oklab(b);
  const float alpha = wa * a.a + wb * b.a;
  if (alpha <= kEpsilon) return kTransparent;
  const float fa = wa * a.a, fb = wb * b.a;
  return oklab_to_srgb({(fa * la.l + fb * lb.l) / alpha, (fa * la.a + fb * lb.a) / alpha,
                        (fa * la.b + fb * lb.b) / alpha, alpha});
}

Rgba mix_percent(Rgba a, Rgba b, float p) { return mix(a, b, p, 100.0f - p); }

Rgba mix_texts(std::string_view a, std::string_view b, float p) {
  return mix_percent(parse_css_color(a), parse_css_color(b), p);
}

Rgba with_alpha_percent(Rgba c, float p) { return mix_percent(c, kTransparent, p); }

Hsla quantize_to_hsla(Rgba c) {
  const float r = to_byte(c.r) / 255.0f, g = to_byte(c.g) / 255.0f, b = to_byte(c.b) / 255.0f;
  const float a = to_byte(c.a) / 255.0f;
  const float max = std::max({r, g, b}), min = std::min({r, g, b});
  const float l = (max + min) / 2.0f;
  if (max == min) return {0.0f, 0.0f, l, a};
  const float d = max - min;
  const float s = l > 0.5f ? d / (2.0f - max - min) : d / (max + min);
  float h;
  if (max == r) {
    h = (g - b) / d + (g < b ? 6.0f : 0.0f);
  } else if (max == g) {
    h = (b - r) / d + 2.0f;
  } else {
    h = (r - g) / d + 4.0f;
  }
  return {h * 60.0f, s, l, a};
}

Hsla hex_to_toolkit(std::string_view text) { return quantize_to_hsla(parse_css_color(text)); }

Rgba Hsla::to_rgba() const {
  if (s == 0.0f) return {l, l, l, a};
  const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float p = 2.0f * l - q;
  auto channel = [p, q](float t) {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
  };
  const float hue = h / 360.0f;
  return {channel(hue + 1.0f / 3.0f), channel(hue), channel(hue - 1.0f / 3.0f), a};
}

std::array<std::uint8_t, 4> Hsla::rgba8() const {
  const Rgba c = to_rgba();
  return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
}

QColor Hsla::to_qcolor() const {
  const auto [r, g, b, alpha] = rgba8();
  return QColor(r, g, b, alpha);
}

}  // namespace marvokel::color
