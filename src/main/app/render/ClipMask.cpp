#include "app/render/ClipMask.h"

#include <QPainter>
#include <cstring>

namespace marvokel::canvas {

std::optional<QImage> path_mask(QSize size, const QPainterPath& path, FillRule rule, const Transform& transform) {
  QImage mask(size, QImage::Format_Alpha8);
  if (mask.isNull()) return std::nullopt;
  mask.fill(0);
  QPainterPath filled = path;
  filled.setFillRule(rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  p.setTransform(transform.to_qt());
  p.fillPath(filled, Qt::black);
  p.end();
  return mask;
}

void intersect_mask(QImage& into, const QImage& other) {
  const int w = std::min(into.width(), other.width());
  const int h = std::min(into.height(), other.height());
  for (int y = 0; y < h; ++y) {
    std::uint8_t* dst = into.scanLine(y);
    const std::uint8_t* src = other.constScanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = mask_product(dst[x], src[x]);
  }
}

void apply_mask(QImage& layer, const QImage& mask, QPoint origin) {
  const int width = layer.width(), height = layer.height(), mask_width = mask.width();
  for (int y = 0; y < height; ++y) {
    const int my = y + origin.y();
    std::uint8_t* px = layer.scanLine(y);
    if (my < 0 || my >= mask.height()) {
      std::fill(px, px + width * 4, std::uint8_t(0));
      continue;
    }
    const std::uint8_t* m = mask.constScanLine(my);
    for (int x = 0; x < width; ++x) {
      const int mx = x + origin.x();
      const std::uint32_t coverage = (mx >= 0 && mx < mask_width) ? m[mx] : 0;
      if (coverage == 255) continue;
      if (coverage == 0) {
        std::memset(px + x * 4, 0, 4);
        continue;
      }
      for (int c = 0; c < 4; ++c) px[x * 4 + c] = mask_product(px[x * 4 + c], coverage);
    }
  }
}

}  // namespace marvokel::canvas
