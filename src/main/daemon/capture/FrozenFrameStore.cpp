#include "daemon/capture/FrozenFrameStore.h"

#include <cmath>

#include <QPainter>

#include "daemon/capture/AreaCapture.h"

namespace marvokel::daemon {

namespace {

constexpr QImage::Format kFormat = QImage::Format_RGBA8888_Premultiplied;

// The pixels of `source` inside `rect`, sharing its memory: no copy, no drawing.
QImage subImage(const QImage& source, const QRect& rect) {
  const QImage shared = source.format() == kFormat ? source : source.convertToFormat(kFormat);
  const uchar* start = shared.constBits() + static_cast<qsizetype>(rect.y()) * shared.bytesPerLine() +
                       static_cast<qsizetype>(rect.x()) * 4;
  auto* owner = new QImage(shared);  // keeps the pixels alive for the view
  return QImage(start, rect.width(), rect.height(), shared.bytesPerLine(), kFormat,
                [](void* info) { delete static_cast<QImage*>(info); }, owner);
}

bool isIntegral(const QRectF& r) {
  return r.x() == std::floor(r.x()) && r.y() == std::floor(r.y()) && r.width() == std::floor(r.width()) &&
         r.height() == std::floor(r.height());
}

}  // namespace

FrozenFrameStore& FrozenFrameStore::shared() {
  static FrozenFrameStore store;
  return store;
}

void FrozenFrameStore::store(FrozenFrame frame) {
  std::lock_guard lock(mutex_);
  frames_.push_back(std::move(frame));
}

void FrozenFrameStore::clear() {
  std::vector<FrozenFrame> dropped;
  std::lock_guard lock(mutex_);
  frames_.swap(dropped);
}

std::optional<QImage> FrozenFrameStore::crop(const QRectF& r) const {
  std::vector<FrozenFrame> frames;
  {
    std::lock_guard lock(mutex_);
    frames = frames_;
  }
  struct Piece {
    const FrozenFrame* frame;
    QRectF area;
  };
  std::vector<Piece> pieces;
  double scale = 0;
  for (const FrozenFrame& f : frames) {
    const QRectF i = f.rect.intersected(r);
    if (i.isEmpty()) continue;
    pieces.push_back({&f, i});
    scale = std::max(scale, f.scale);
  }
  if (pieces.empty()) return std::nullopt;
  const double wd = std::ceil(r.width() * scale), hd = std::ceil(r.height() * scale);
  if (!std::isfinite(wd) || !std::isfinite(hd) || wd < 1 || hd < 1 || wd > kMaxImageSide || hd > kMaxImageSide) {
    return std::nullopt;
  }
  const int w = static_cast<int>(wd), h = static_cast<int>(hd);

  auto sourceRect = [](const Piece& p) {
    const FrozenFrame& f = *p.frame;
    return QRectF((p.area.x() - f.rect.x()) * f.scale, (p.area.y() - f.rect.y()) * f.scale, p.area.width() * f.scale,
                  p.area.height() * f.scale);
  };
  if (pieces.size() == 1 && pieces[0].area == r) {
    const QRectF source = sourceRect(pieces[0]);
    const QImage& image = pieces[0].frame->image;
    if (isIntegral(source) && QRectF(image.rect()).contains(source) && source.width() == w && source.height() == h) {
      return subImage(image, source.toRect());
    }
  }

  QImage out(w, h, kFormat);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double sx = w / r.width(), sy = h / r.height();
  for (const Piece& p : pieces) {
    const QImage& image = p.frame->image;
    const QRect source = sourceRect(p).toAlignedRect().intersected(image.rect());
    if (source.isEmpty()) continue;
    // Output edges in whole pixels; y runs down in both spaces here.
    const double left = roundHalfAway((p.area.left() - r.left()) * sx);
    const double right = roundHalfAway((p.area.right() - r.left()) * sx);
    const double top = roundHalfAway((p.area.top() - r.top()) * sy);
    const double bottom = roundHalfAway((p.area.bottom() - r.top()) * sy);
    painter.drawImage(QRectF(left, top, right - left, bottom - top), image, QRectF(source));
  }
  painter.end();
  return out;
}

QImage applyFrozenWindowAlpha(const QImage& image, const std::optional<QImage>& mask) {
  if (!mask || mask->size() != image.size()) return image;
  QImage out = image.convertToFormat(kFormat);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  painter.drawImage(0, 0, *mask);
  painter.end();
  return out;
}

}  // namespace marvokel::daemon
