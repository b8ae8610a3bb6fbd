#pragma once

#include <QImage>

#include "platform/RgbaImage.h"

namespace marvokel::daemon {

// A platform picture as a QImage that owns its pixels.
inline QImage toQImage(const platform::RgbaImage& image) {
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

}  // namespace marvokel::daemon
