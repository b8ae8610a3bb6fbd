#pragma once

#include <cstdint>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>

#include <QImage>

#include "daemon/scroll/Cancellation.h"

namespace marvokel::daemon::scroll::test {

inline QImage rgbaImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::white);
  return image;
}

inline void setRgb(QImage& image, int x, int y, int r, int g, int b) {
  std::uint8_t* p = image.scanLine(y) + static_cast<std::ptrdiff_t>(x) * 4;
  p[0] = static_cast<std::uint8_t>(r);
  p[1] = static_cast<std::uint8_t>(g);
  p[2] = static_cast<std::uint8_t>(b);
  p[3] = 255;
}

// Opaque rows of random colours: no two rows look alike.
inline void randomRows(QImage& image, int first, int count, std::mt19937& random) {
  for (int y = first; y < first + count; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      setRgb(image, x, y, static_cast<int>(random() & 255u), static_cast<int>(random() & 255u),
             static_cast<int>(random() & 255u));
    }
  }
}

inline void copyRow(const QImage& from, int fromRow, QImage& to, int toRow) {
  std::copy_n(from.constScanLine(fromRow), from.bytesPerLine(), to.scanLine(toRow));
}

// Moves the blue channel of every fifth pixel of rows [first, first + count)
// by one: the rows are no longer byte-identical but look the same.
inline void addNoise(QImage& image, int first, int count) {
  for (int y = first; y < first + count; ++y) {
    std::uint8_t* row = image.scanLine(y);
    for (int x = (y % 5); x < image.width(); x += 5) {
      row[x * 4 + 2] ^= 1u;
    }
  }
}

// A cancellation test that counts its polls and answers "cancelled" from
// poll number cancelAfter + 1 on.
struct PollCounter {
  long cancelAfter = std::numeric_limits<long>::max();
  long calls = 0;

  IsCancelled test() {
    return [this] { return ++calls > cancelAfter; };
  }
};

}  // namespace marvokel::daemon::scroll::test
