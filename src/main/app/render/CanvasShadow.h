#pragma once

#include <QImage>
#include <cstdint>

#include "app/render/ColorF.h"

namespace marvokel::canvas {

// Drop shadow applied to every fill, stroke and image draw while set. Blur
// and offsets are in design units, scaled by the canvas's shadow_scale.
struct CanvasShadow {
  ColorF color;
  float blur = 0;
  float offset_x = 0;
  float offset_y = 0;
  bool operator==(const CanvasShadow&) const = default;
};

// Tints a blurred alpha offscreen with the shadow colour, in integers:
// a' = a·A/255, then each colour = a'·C/255 (truncating).
void tint_alpha(QImage& pixmap, const ColorF& color);

}  // namespace marvokel::canvas
