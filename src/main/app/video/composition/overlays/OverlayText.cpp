#include "app/video/composition/overlays/OverlayText.h"

#include <algorithm>
#include <cmath>

#include "app/editor/text_render/TextRender.h"

namespace marvokel::composition {

double font_size_for(std::string_view keyword) {
  if (keyword == "small") return 108;
  if (keyword == "large") return 180;
  return 144;
}

double quantize_alpha(double v) {
  const double scaled = std::clamp(v * 255, 0.0, 255.0);
  return std::trunc(std::isnan(scaled) ? 0 : scaled) / 255;
}

double overlay_text_width(std::string_view text, double font_size) {
  const auto m = text_render::measure_text(text, kOverlayFontFamily, true, static_cast<float>(font_size));
  return m.width;
}

void draw_overlay_text(canvas::RasterCanvas& canvas, std::string_view text, double font_size, double x, double y,
                       const canvas::ColorF& color, bool centre) {
  text_render::draw_text(canvas, text, kOverlayFontFamily, true, static_cast<float>(font_size),
                         static_cast<float>(x), static_cast<float>(y), color, centre, true);
}

}  // namespace marvokel::composition
