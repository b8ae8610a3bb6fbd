#include "app/render/BlendMode.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace marvokel::canvas {
namespace {

using Rgb = std::array<float, 3>;

float lum(const Rgb& c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

Rgb clip_color(Rgb c) {
  const float l = lum(c);
  const float n = std::min({c[0], c[1], c[2]});
  const float x = std::max({c[0], c[1], c[2]});
  for (float& v : c) {
    if (n < 0 && l - n > 0) v = l + (v - l) * l / (l - n);
    if (x > 1 && x - l > 0) v = l + (v - l) * (1 - l) / (x - l);
  }
  return c;
}

Rgb set_lum(Rgb c, float l) {
  const float d = l - lum(c);
  for (float& v : c) v += d;
  return clip_color(c);
}

float sat(const Rgb& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

Rgb set_sat(Rgb c, float s) {
  std::array<int, 3> order{0, 1, 2};
  std::sort(order.begin(), order.end(), [&](int a, int b) { return c[a] < c[b]; });
  const int lo = order[0], mid = order[1], hi = order[2];
  if (c[hi] > c[lo]) {
    c[mid] = (c[mid] - c[lo]) * s / (c[hi] - c[lo]);
    c[hi] = s;
  } else {
    c[mid] = c[hi] = 0;
  }
  c[lo] = 0;
  return c;
}

// The non-separable blend of straight source and backdrop colours.
Rgb non_separable(BlendMode blend, const Rgb& s, const Rgb& b) {
  switch (blend) {
    case BlendMode::Hue: return set_lum(set_sat(s, sat(b)), lum(b));
    case BlendMode::Saturation: return set_lum(set_sat(b, sat(s)), lum(b));
    case BlendMode::Color: return set_lum(s, lum(b));
    default: return set_lum(b, lum(s));
  }
}

std::uint8_t to_byte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

void blend_pixel(BlendMode blend, const std::uint8_t* src, std::uint8_t covered, std::uint8_t* dst) {
  float s[4], d[4];
  for (int i = 0; i < 4; ++i) {
    s[i] = src[i] / 255.0f;
    d[i] = dst[i] / 255.0f;
  }
  if (blend == BlendMode::Modulate) {
    // The product of source and destination where the shape covers the
    // pixel, the destination where it does not.
    const float k = covered / 255.0f;
    for (int i = 0; i < 4; ++i) dst[i] = to_byte(d[i] * (1 - k) + s[i] * d[i]);
    return;
  }
  const float sa = s[3], da = d[3];
  if (!(sa > 0)) return;
  Rgb cs{}, cb{};
  for (int i = 0; i < 3; ++i) {
    cs[i] = s[i] / sa;
    cb[i] = da > 0 ? d[i] / da : 0;
  }
  const Rgb mixed = non_separable(blend, cs, cb);
  for (int i = 0; i < 3; ++i) dst[i] = to_byte(s[i] * (1 - da) + d[i] * (1 - sa) + sa * da * mixed[i]);
  dst[3] = to_byte(sa + da - sa * da);
}

}  // namespace

void blend_layer(QImage& target, QPoint at, const QImage& layer, const QImage& coverage, BlendMode blend) {
  const QRect area = QRect(at, layer.size()) & target.rect();
  const bool has_coverage = coverage.size() == layer.size();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    std::uint8_t* out = target.scanLine(y);
    const std::uint8_t* in = layer.constScanLine(y - at.y());
    const std::uint8_t* cover = has_coverage ? coverage.constScanLine(y - at.y()) : nullptr;
    for (int x = area.left(); x <= area.right(); ++x) {
      const int lx = x - at.x();
      blend_pixel(blend, in + lx * 4, cover ? cover[lx * 4 + 3] : in[lx * 4 + 3], out + x * 4);
    }
  }
}

std::optional<QPainter::CompositionMode> composition_mode(BlendMode blend) {
  using M = QPainter::CompositionMode;
  switch (blend) {
    case BlendMode::Clear: return M::CompositionMode_Clear;
    case BlendMode::Source: return M::CompositionMode_Source;
    case BlendMode::Destination: return M::CompositionMode_Destination;
    case BlendMode::SourceOver: return M::CompositionMode_SourceOver;
    case BlendMode::DestinationOver: return M::CompositionMode_DestinationOver;
    case BlendMode::SourceIn: return M::CompositionMode_SourceIn;
    case BlendMode::DestinationIn: return M::CompositionMode_DestinationIn;
    case BlendMode::SourceOut: return M::CompositionMode_SourceOut;
    case BlendMode::DestinationOut: return M::CompositionMode_DestinationOut;
    case BlendMode::SourceAtop: return M::CompositionMode_SourceAtop;
    case BlendMode::DestinationAtop: return M::CompositionMode_DestinationAtop;
    case BlendMode::Xor: return M::CompositionMode_Xor;
    case BlendMode::Plus: return M::CompositionMode_Plus;
    case BlendMode::Screen: return M::CompositionMode_Screen;
    case BlendMode::Overlay: return M::CompositionMode_Overlay;
    case BlendMode::Darken: return M::CompositionMode_Darken;
    case BlendMode::Lighten: return M::CompositionMode_Lighten;
    case BlendMode::ColorDodge: return M::CompositionMode_ColorDodge;
    case BlendMode::ColorBurn: return M::CompositionMode_ColorBurn;
    case BlendMode::HardLight: return M::CompositionMode_HardLight;
    case BlendMode::SoftLight: return M::CompositionMode_SoftLight;
    case BlendMode::Difference: return M::CompositionMode_Difference;
    case BlendMode::Exclusion: return M::CompositionMode_Exclusion;
    case BlendMode::Multiply: return M::CompositionMode_Multiply;
    case BlendMode::Modulate:
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace marvokel::canvas
