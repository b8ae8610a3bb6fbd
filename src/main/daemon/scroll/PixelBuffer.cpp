#include "daemon/scroll/PixelBuffer.h"

#include <utility>

namespace marvokel::daemon::scroll {

PixelBuffer::PixelBuffer(QImage image) : image_(std::move(image)) {
  // constBits() never detaches, so the bytes are those every other copy of the
  // image shares; copy-on-write keeps them unchanged while we hold them.
  view_ = RgbaView{image_.constBits(), image_.width(), image_.height(), image_.bytesPerLine()};
}

std::optional<PixelBuffer> extractPixelData(const QImage& image) {
  if (image.isNull()) {
    return std::nullopt;
  }
  switch (image.format()) {
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX8888:
      return PixelBuffer(image);
    default:
      break;
  }
  QImage converted = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (converted.isNull()) {
    return std::nullopt;
  }
  return PixelBuffer(std::move(converted));
}

}  // namespace marvokel::daemon::scroll
