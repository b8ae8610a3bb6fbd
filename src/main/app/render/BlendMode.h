#pragma once

#include <QImage>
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
// the four non-separable ones), which `blend_layer` computes instead.
std::optional<QPainter::CompositionMode> composition_mode(BlendMode blend);

// Blends a drawn layer into `target` with its top-left at `at`, for a mode the
// painter lacks. `layer` is the source drawn over transparent with its
// coverage folded in; `coverage` holds the shape's coverage alone in its
// alpha (the same size as `layer`), which modulate needs: where nothing was
// drawn the destination stays. Both images and the target are
// Format_RGBA8888_Premultiplied.
void blend_layer(QImage& target, QPoint at, const QImage& layer, const QImage& coverage, BlendMode blend);

enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };

enum class SamplingQuality : std::uint8_t { Nearest = 0, Bilinear = 1, Bicubic = 2 };

}  // namespace marvokel::canvas
