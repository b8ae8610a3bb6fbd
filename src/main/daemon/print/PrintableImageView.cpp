#include "daemon/print/PrintableImageView.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace marvokel::daemon {

void PrintableImageView::configure(const QSizeF& paper, const QMarginsF& margins) {
  if (!image_) return;
  pageHeight_ = paper.height() - margins.top() - margins.bottom();
  const double printableWidth = paper.width() - margins.left() - margins.right();
  const QSizeF imageSize = image_->deviceIndependentSize();
  scale_ = std::min(1.0, printableWidth / imageSize.width());
  size_ = imageSize * scale_;
}

int PrintableImageView::pageCount() const {
  if (!image_ || pageHeight_ <= 0) return 1;
  return std::max(1, static_cast<int>(std::ceil(size_.height() / pageHeight_)));
}

QRectF PrintableImageView::rectForPage(int page) const {
  const double top = (page - 1) * pageHeight_;
  return {0, top, size_.width(), std::min(pageHeight_, size_.height() - top)};
}

void PrintableImageView::draw(QPainter& painter) const {
  if (!image_) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter.setOpacity(1.0);
  painter.drawImage(QRectF(QPointF(0, 0), size_), *image_, QRectF(QPointF(0, 0), QSizeF(image_->size())));
  painter.restore();
}

}  // namespace marvokel::daemon
