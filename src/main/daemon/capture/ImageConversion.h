#pragma once

#include <QImage>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/RgbaImage.h"
#include "platform/ScreenGrab.h"

namespace marvokel::daemon {

// A platform picture as a QImage that owns its pixels.
inline QImage toQImage(const platform::RgbaImage& image) {
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

// The same without a copy: the QImage takes the picture's pixels over (a
// full screen is megabytes, each copy a fresh allocation to fault in), and
// when it goes they are kept for the next grab, for the same reason.
inline QImage toQImage(platform::RgbaImage&& image) {
  auto* pixels = new std::vector<std::uint8_t>(std::move(image.pixels));
  return QImage(
      pixels->data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888,
      [](void* owned) {
        auto* pixels = static_cast<std::vector<std::uint8_t>*>(owned);
        platform::keepPixelsForGrabs(std::move(*pixels));
        delete pixels;
      },
      pixels);
}

}  // namespace marvokel::daemon
