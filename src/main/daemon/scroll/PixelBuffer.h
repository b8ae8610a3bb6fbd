#pragma once

#include <optional>

#include <QImage>

#include "daemon/scroll/RgbaView.h"

namespace marvokel::daemon::scroll {

// A frame's pixels as premultiplied RGBA8. It keeps a reference to the image
// it reads, so the viewed bytes live as long as the buffer.
class PixelBuffer {
 public:
  const RgbaView& view() const { return view_; }

 private:
  friend std::optional<PixelBuffer> extractPixelData(const QImage& image);
  explicit PixelBuffer(QImage image);

  QImage image_;
  RgbaView view_;
};

// The image's pixels. An image already in premultiplied RGBA8 (or opaque
// RGBX8) is viewed in place; any other format is converted once. None for a
// null image or when the conversion cannot allocate.
std::optional<PixelBuffer> extractPixelData(const QImage& image);

}  // namespace marvokel::daemon::scroll
