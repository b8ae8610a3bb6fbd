#pragma once

#include <string_view>

#include "app/render/ColorF.h"

namespace marvokel::canvas {
class RasterCanvas;
}

// What the subtitle and keyboard overlays share: the keyword font sizes, the
// bold sans face, and the alpha quantisation of their text colours.
namespace marvokel::composition {

inline constexpr std::string_view kOverlayFontFamily = "sans";
inline constexpr double kOverlayMargin = 40;   // from the frame's edge
inline constexpr double kOverlayRadius = 40;   // of the boxes and pills
inline constexpr double kOverlayInset = 32;    // text inset inside a box, top and bottom
inline constexpr double kLineHeightFactor = 1.3;

// "small" 108, "large" 180, anything else 144.
double font_size_for(std::string_view keyword);

// v × 255 clamped to [0, 255], truncated, over 255.
double quantize_alpha(double v);

double overlay_text_width(std::string_view text, double font_size);
// Text of the overlays: bold sans, y the vertical middle; x the left edge or,
// with `centre`, the centre.
void draw_overlay_text(canvas::RasterCanvas& canvas, std::string_view text, double font_size, double x, double y,
                       const canvas::ColorF& color, bool centre);

}  // namespace marvokel::composition
