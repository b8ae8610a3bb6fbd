#include "app/render/CanvasShadow.h"

namespace marvokel::canvas {

void tint_alpha(QImage& pixmap, const ColorF& color) {
  const auto [r8, g8, b8, a8] = color.to_rgba8();
  const int width = pixmap.width(), height = pixmap.height();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* px = pixmap.scanLine(y);
    for (int x = 0; x < width; ++x, px += 4) {
      const std::uint32_t a = std::uint32_t(px[3]) * a8 / 255;
      px[0] = std::uint8_t(a * r8 / 255);
      px[1] = std::uint8_t(a * g8 / 255);
      px[2] = std::uint8_t(a * b8 / 255);
      px[3] = std::uint8_t(a);
    }
  }
}

}  // namespace marvokel::canvas
