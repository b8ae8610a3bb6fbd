#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/render/ColorF.h"

class QColor;

// Colour texts and the colour spaces they are mixed in. Two readers share
// one set of rules for keywords, hex digits and numbers: parse_css_color for
// the theme and the editor's forms, which never fails, and parse_color for
// what the canvas paints (annotations, wallpapers, frame themes), which
// refuses what it cannot read so that each caller picks its own default.
namespace marvokel::color {

// Gamma-encoded sRGB with straight alpha, each channel nominally in [0, 1].
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A colour in the Oklab space; alpha rides along unchanged.
struct Oklab {
  float l = 0, a = 0, b = 0, alpha = 0;
};

// The toolkit's colour value. Hue in degrees [0, 360), the rest in [0, 1].
// Values made by quantize_to_hsla are exact to 8 bits per channel.
struct Hsla {
  float h = 0, s = 0, l = 0, a = 0;

  // The 8-bit red, green, blue and alpha this value stands for.
  std::array<std::uint8_t, 4> rgba8() const;
  Rgba to_rgba() const;
  QColor to_qcolor() const;
  friend bool operator==(const Hsla&, const Hsla&) = default;
};

inline constexpr Rgba kOpaqueBlack{0, 0, 0, 1};
inline constexpr Rgba kTransparent{0, 0, 0, 0};

// Reads a colour text: "#rrggbb[aa]", "oklch(L C h [/ alpha])", "rgb(...)"/
// "rgba(...)", "white", "black", "transparent", "none". Never fails: anything
// else reads as opaque black, so a broken setting shows black.
Rgba parse_css_color(std::string_view text);
// Six or eight hex digits after an optional "#"; other lengths are opaque
// black, a pair that is not a hex byte reads as 0.
Rgba parse_hex(std::string_view text);

Oklab srgb_to_oklab(Rgba c);
// Straight conversion, channels may fall outside [0, 1].
Rgba oklab_to_srgb_unmapped(Oklab c);
// Brings out-of-gamut colours into sRGB by lowering chroma at constant
// lightness and hue.
Rgba oklab_to_srgb(Oklab c);

// Premultiplied Oklab mix of `a` (weight p) and `b` (weight q), weights in
// percent and normalised by their sum.
Rgba mix(Rgba a, Rgba b, float p, float q);
Rgba mix_percent(Rgba a, Rgba b, float p);
Rgba mix_texts(std::string_view a, std::string_view b, float p);
// `c` at p % of its alpha, as mixing it with transparent does.
Rgba with_alpha_percent(Rgba c, float p);

Hsla quantize_to_hsla(Rgba c);
Hsla hex_to_toolkit(std::string_view text);

// The keywords transparent/none/black/white, #rgb, #rgba, #rrggbb,
// #rrggbbaa and rgb()/rgba() with numbers or percentages, each channel
// rounded to 8 bits; none for anything else, malformed functional text too.
std::optional<canvas::ColorF> parse_color(std::string_view text);
canvas::ColorF parse_or(std::string_view text, canvas::ColorF fallback);

}  // namespace marvokel::color
