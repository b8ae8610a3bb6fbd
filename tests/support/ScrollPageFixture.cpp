#include "support/ScrollPageFixture.h"

#include <cstring>
#include <random>

namespace marvokel::test {
namespace {

constexpr int glyphWidth = 7;
constexpr int glyphHeight = 12;
constexpr int lineGap = 4;
constexpr int linePitch = glyphHeight + lineGap;

void setPixel(QImage& image, int x, int y, QRgb colour) {
  std::uint8_t* p = image.scanLine(y) + static_cast<std::ptrdiff_t>(x) * 4;
  p[0] = static_cast<std::uint8_t>(qRed(colour));
  p[1] = static_cast<std::uint8_t>(qGreen(colour));
  p[2] = static_cast<std::uint8_t>(qBlue(colour));
  p[3] = 255;
}

void fillRows(QImage& image, int first, int count, QRgb colour) {
  for (int y = first; y < first + count && y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      setPixel(image, x, y, colour);
    }
  }
}

// Writes words of random glyphs along one text line whose top row is `top`,
// cut off at the image's last row.
void drawWords(QImage& image, int top, int left, int right, std::mt19937& random, const QRgb* inks,
               int inkCount) {
  int x = left + static_cast<int>(random() % 24);
  while (x + glyphWidth < right) {
    const int letters = 2 + static_cast<int>(random() % 8);
    const QRgb ink = inks[random() % static_cast<unsigned>(inkCount)];
    for (int g = 0; g < letters && x + glyphWidth < right; ++g) {
      for (int gy = 0; gy < glyphHeight; ++gy) {
        const std::uint32_t bits = random();
        for (int gx = 0; gx < glyphWidth; ++gx) {
          if (((bits >> gx) & 1u) && top + gy < image.height()) {
            setPixel(image, x + gx, top + gy, ink);
          }
        }
      }
      x += glyphWidth + 1;
    }
    x += 6 + static_cast<int>(random() % 6);
  }
}

QImage blank(int width, int rows) {
  QImage image(width, rows, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::white);
  return image;
}

void copyRows(const QImage& from, int fromRow, QImage& to, int toRow, int count) {
  for (int r = 0; r < count; ++r) {
    std::memcpy(to.scanLine(toRow + r), from.constScanLine(fromRow + r), static_cast<std::size_t>(from.bytesPerLine()));
  }
}

}  // namespace

QImage makeTextRows(int width, int rows, std::uint32_t seed) {
  std::mt19937 random(seed);
  QImage image = blank(width, rows);
  static constexpr QRgb inks[] = {qRgb(20, 20, 28), qRgb(20, 20, 28), qRgb(170, 30, 40), qRgb(20, 90, 170),
                                  qRgb(30, 130, 60)};
  for (int line = 0; line * linePitch < rows; ++line) {
    const int top = line * linePitch;
    const QRgb tint = line % 2 == 0 ? qRgb(255, 255, 255) : qRgb(214, 224, 240);
    fillRows(image, top, linePitch, tint);
    drawWords(image, top, 8, width - 8, random, inks, 5);
  }
  return image;
}

QImage makeBand(int width, int rows, std::uint32_t seed) {
  std::mt19937 random(seed);
  QImage image = blank(width, rows);
  image.fill(QColor(48, 52, 60));
  for (int x = 10; x + 24 < width; x += 40 + static_cast<int>(random() % 40)) {
    for (int y = rows / 4; y < rows - rows / 4; ++y) {
      for (int dx = 0; dx < 24; ++dx) {
        setPixel(image, x + dx, y, qRgb(90, 96, 110));
      }
    }
  }
  if (rows >= glyphHeight + 2) {
    static constexpr QRgb inks[] = {qRgb(230, 230, 235)};
    drawWords(image, (rows - glyphHeight) / 2, width / 3, width - width / 3, random, inks, 1);
  }
  return image;
}

ScrollPage makeScrollPage(int width, int headerRows, int contentRows, int footerRows, std::uint32_t seed) {
  ScrollPage page;
  if (headerRows > 0) {
    page.header = makeBand(width, headerRows, seed ^ 0x5eedu);
  }
  page.content = makeTextRows(width, contentRows, seed);
  if (footerRows > 0) {
    page.footer = makeBand(width, footerRows, seed ^ 0xf007u);
  }
  return page;
}

QImage ScrollPage::frame(int contentOffset, int frameHeight) const {
  QImage image = blank(content.width(), frameHeight);
  const int visible = frameHeight - headerRows() - footerRows();
  if (headerRows() > 0) {
    copyRows(header, 0, image, 0, headerRows());
  }
  copyRows(content, contentOffset, image, headerRows(), visible);
  if (footerRows() > 0) {
    copyRows(footer, 0, image, frameHeight - footerRows(), footerRows());
  }
  return image;
}

QImage ScrollPage::whole() const {
  return frame(0, headerRows() + content.height() + footerRows());
}

}  // namespace marvokel::test
