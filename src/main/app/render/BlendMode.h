#pragma once

#include <QPainter>
#include <cstdint>
#include <optional>

namespace marvokel::canvas {

// Porter-Duff operators and the separable and non-separable blend modes,
// with their stored numbers.
enum class BlendMode : std::uint8_t {
  Clear = 0,
  Source = 1,
  Destination = 2,
  SourceOver = 3,
  DestinationOver = 4,
  SourceIn = 5,
  DestinationIn = 6,
  SourceOut = 7,
  DestinationOut = 8,
  SourceAtop = 9,
  DestinationAtop = 10,
  Xor = 11,
  Plus = 12,
  Modulate = 13,
  Screen = 14,
  Overlay = 15,
  Darken = 16,
  Lighten = 17,
  ColorDodge = 18,
  ColorBurn = 19,
  HardLight = 20,
  SoftLight = 21,
  Difference = 22,
  Exclusion = 23,
  Multiply = 24,
  Hue = 25,
  Saturation = 26,
  Color = 27,
  Luminosity = 28,
};

// The painter's mode for a blend; none for the modes it lacks (modulate and
// the four non-separable ones), which no drawing uses yet.
std::optional<QPainter::CompositionMode> composition_mode(BlendMode blend);

enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };

enum class SamplingQuality : std::uint8_t { Nearest = 0, Bilinear = 1, Bicubic = 2 };

}  // namespace marvokel::canvas
