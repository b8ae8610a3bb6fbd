#include "app/windows/pin/PinGeometry.h"

#include <algorithm>
#include <cmath>

namespace marvokel::pin {

FitSize fit_size(QSizeF image, QSizeF visible) {
  const double w = std::max(image.width(), 1.0);
  const double h = std::max(image.height(), 1.0);
  const double cap_w = std::clamp(visible.width(), 1.0, kMaxWidth);
  const double cap_h = std::clamp(visible.height(), 1.0, kMaxHeight);
  const double scale = std::min({cap_w / w, cap_h / h, 1.0});
  const double fw = std::floor(w * scale);
  const double fh = std::floor(h * scale);
  const double min_w = std::min(cap_w, kMinSide);
  const double min_h = std::min(cap_h, kMinSide);
  return {QSizeF(std::clamp(fw, min_w, cap_w), std::clamp(fh, min_h, cap_h)), fw >= min_w && fh >= min_h};
}

QPointF cascade_position(const QRectF& visible, QSizeF window, int open_pins) {
  const double t = kCascadeStep * open_pins;
  return {visible.x() + std::max(visible.width() - window.width() - kEdgeMargin - t, 0.0),
          visible.y() + std::max(t + kEdgeMargin, 0.0)};
}

QSizeF minimum_size(QSizeF visible) {
  return {std::min(visible.width(), kMinSide), std::min(visible.height(), kMinSide)};
}

}  // namespace marvokel::pin
