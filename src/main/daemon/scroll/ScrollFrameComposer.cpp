#include "daemon/scroll/ScrollFrameComposer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include <QColorSpace>

#include "daemon/scroll/PixelBuffer.h"

namespace marvokel::daemon::scroll {
namespace {

// Draws `rows` rows of `frame` from `sourceTop` on into the destination rows
// [destinationTop, destinationTop + destinationRows), scaled to the
// destination's full width.
bool drawBand(QImage& destination, const QImage& frame, int sourceTop, int rows, int destinationTop,
              int destinationRows) {
  const auto pixels = extractPixelData(frame);
  if (!pixels) {
    return false;
  }
  const RgbaView source = pixels->view().rect(0, sourceTop, pixels->view().width, rows);
  const int width = destination.width();
  const auto copyRows = [&](const RgbaView& band) {
    for (int r = 0; r < destinationRows; ++r) {
      std::memcpy(destination.scanLine(destinationTop + r), band.row(r).data(), band.row(r).size());
    }
  };
  if (source.width == width && rows == destinationRows) {
    copyRows(source);  // full resolution: the bytes as they are
    return true;
  }
  // Wraps the frame's rows without copying them; scaled() makes the new band.
  const QImage wrapped(source.data, source.width, source.height, source.stride,
                       QImage::Format_RGBA8888_Premultiplied);
  const QImage scaled = wrapped.scaled(width, destinationRows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (scaled.isNull()) {
    return false;
  }
  copyRows(RgbaView{scaled.constBits(), scaled.width(), scaled.height(), scaled.bytesPerLine()});
  return true;
}

}  // namespace

std::optional<QImage> scrollBitmapContext(int width, int height, const QImage& matching) {
  if (width < 1 || height < 1) {
    return std::nullopt;
  }
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) {
    return std::nullopt;
  }
  image.fill(Qt::transparent);
  if (matching.colorSpace().isValid()) {
    image.setColorSpace(matching.colorSpace());
  }
  return image;
}

std::optional<ScrollComposition> composeFrames(std::vector<QImage>& frames,
                                               std::span<const ScrollFrameAlignment> alignments,
                                               std::optional<int> maximumWidth, const IsCancelled& isCancelled) {
  CancelPoll cancelled(isCancelled);
  if (frames.empty() || frames.front().isNull() || cancelled() || alignments.size() != frames.size() - 1) {
    return std::nullopt;
  }
  const std::size_t last = frames.size() - 1;
  const int fullWidth = frames.front().width();
  const int outWidth = maximumWidth ? std::min(*maximumWidth, fullWidth) : fullWidth;

  if (frames.size() == 1 && outWidth == fullWidth) {
    QImage only = std::exchange(frames.front(), QImage());
    const int height = only.height();
    return ScrollComposition{std::move(only), fullWidth, height};
  }

  std::vector<int> topCrop(frames.size());
  std::vector<int> kept(frames.size());
  std::int64_t total = 0;
  for (std::size_t j = 0; j <= last; ++j) {
    if (cancelled() || frames[j].isNull()) {
      return std::nullopt;
    }
    topCrop[j] = j == 0 ? 0 : alignments[j - 1].overlap;
    const int bottomCrop = j < last ? alignments[j].footerHeight : 0;
    if (topCrop[j] < 0 || bottomCrop < 0) {
      return std::nullopt;  // a crop outside the frame
    }
    kept[j] = frames[j].height() - topCrop[j] - bottomCrop;
    if (kept[j] < 1) {
      return std::nullopt;
    }
    total += kept[j];
  }
  if (total > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  const int totalRows = static_cast<int>(total);
  const double widthRatio = static_cast<double>(outWidth) / fullWidth;
  const int outHeight = std::max(1, static_cast<int>(std::trunc(widthRatio * totalRows)));

  if (cancelled()) {
    return std::nullopt;
  }
  auto context = scrollBitmapContext(outWidth, outHeight, frames.front());
  if (!context) {
    return std::nullopt;
  }

  // Bands are placed from the bottom edge up, as y counts rows above the
  // bottom; rounding each band's lower edge (halves away from zero) makes the
  // bands tile the image without gaps.
  const double scale = static_cast<double>(outHeight) / totalRows;
  std::int64_t remaining = totalRows;
  int previousY = outHeight;
  for (std::size_t j = 0; j <= last; ++j) {
    if (cancelled() || frames[j].isNull()) {
      return std::nullopt;
    }
    const QImage frame = std::exchange(frames[j], QImage());
    remaining -= kept[j];
    const int y = static_cast<int>(std::round(static_cast<double>(remaining) * scale));
    if (y < previousY) {
      if (!drawBand(*context, frame, topCrop[j], kept[j], outHeight - previousY, previousY - y)) {
        return std::nullopt;
      }
      previousY = y;
    }
  }
  if (cancelled()) {
    return std::nullopt;
  }
  return ScrollComposition{std::move(*context), fullWidth, totalRows};
}

}  // namespace marvokel::daemon::scroll
