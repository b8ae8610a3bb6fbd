#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>

#include "app/render/RasterCanvas.h"

namespace marvokel::canvas::test {

inline RasterCanvas make_canvas(std::uint32_t w, std::uint32_t h) { return *RasterCanvas::create(w, h); }

inline QPainterPath rect_path(double x, double y, double w, double h) {
  QPainterPath p;
  p.addRect(QRectF(x, y, w, h));
  return p;
}

inline std::uint8_t alpha_at(const QImage& img, int x, int y) { return img.constScanLine(y)[x * 4 + 3]; }

// The pixel as one 32-bit word in the image's own byte order.
inline std::uint32_t word_at(const QImage& img, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y))[x];
}

inline std::uint8_t mask_at(const QImage& mask, int x, int y) { return mask.constScanLine(y)[x]; }

// An opaque image with a different colour in every pixel.
inline QImage pattern_image(int w, int h) {
  QImage img(w, h, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = img.scanLine(y) + x * 4;
      p[0] = std::uint8_t(x * 7 + y);
      p[1] = std::uint8_t(y * 5);
      p[2] = std::uint8_t(x ^ y);
      p[3] = 255;
    }
  }
  return img;
}

// Smallest rectangle holding every pixel whose alpha is above `threshold`;
// empty when there is none.
inline QRect ink_bounds(const QImage& img, std::uint8_t threshold = 0) {
  QRect bounds;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (alpha_at(img, x, y) > threshold) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

}  // namespace marvokel::canvas::test
