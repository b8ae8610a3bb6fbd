#include "daemon/scroll/FrameFingerprint.h"

#include <algorithm>

#include "daemon/scroll/PixelBuffer.h"
#include "daemon/scroll/StripMetrics.h"

namespace marvokel::daemon::scroll {

std::int64_t frameFingerprint(const QImage& frame) {
  if (frame.isNull()) return 0;
  const QImage thumbnail = frame.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                               .scaled(100, 50, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (thumbnail.isNull() || thumbnail.width() != 100 || thumbnail.height() != 50) return 0;
  std::uint64_t h = 0;  // unsigned: the same bits as wrapping two's-complement arithmetic
  for (int offset = 0; offset <= 19984; offset += 16) {
    const int pixel = offset / 4;
    const uchar* p = thumbnail.constScanLine(pixel / 100) + (pixel % 100) * 4;
    h = h * 31 + ((static_cast<std::uint64_t>(p[0]) << 16) | (static_cast<std::uint64_t>(p[1]) << 8) | p[2]);
  }
  return static_cast<std::int64_t>(h);
}

bool isDuplicateFrame(const std::optional<QImage>& previous, std::optional<std::int64_t> previousHash,
                      const QImage& frame, std::int64_t hash) {
  if (!previous || !previousHash || *previousHash != hash) return false;
  if (previous->cacheKey() == frame.cacheKey()) return true;
  if (previous->size() != frame.size()) return false;
  const auto a = extractPixelData(*previous);
  const auto b = extractPixelData(frame);
  if (!a || !b) return false;
  for (int r = 0; r < frame.height(); ++r) {
    if (!sameRow(a->view().row(r), b->view().row(r))) return false;
  }
  return true;
}

}  // namespace marvokel::daemon::scroll
