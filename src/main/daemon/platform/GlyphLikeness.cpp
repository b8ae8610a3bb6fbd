#include "daemon/platform/GlyphLikeness.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QFont>
#include <QPainter>

namespace marvokel::daemon::backends {

namespace {

// Fine enough to tell a radical of two strokes from one of seven.
constexpr int kGrid = 24;
constexpr int kDrawSize = 96;

// The ink of a grey picture (dark on light, 0 = paper), cut to where it is
// and scaled to the grid; nothing when there is none.
std::optional<std::vector<double>> inkGrid(const QImage& grey) {
  int lo = 255, hi = 0;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) {
      lo = std::min<int>(lo, row[x]);
      hi = std::max<int>(hi, row[x]);
    }
  }
  if (hi - lo < 32) return std::nullopt;
  const int threshold = (lo + hi) / 2;
  int left = grey.width(), right = -1, top = grey.height(), bottom = -1;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) {
      if (row[x] >= threshold) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < left) return std::nullopt;
  // Stretched to the grid both ways: what counts is where strokes sit in the character.
  const QImage ink = grey.copy(left, top, right - left + 1, bottom - top + 1)
                         .scaled(kGrid, kGrid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
  std::vector<double> cells;
  cells.reserve(kGrid * kGrid);
  for (int y = 0; y < kGrid; ++y) {
    const uchar* row = ink.constScanLine(y);
    for (int x = 0; x < kGrid; ++x) cells.push_back(std::clamp(double(hi - row[x]) / (hi - lo), 0.0, 1.0));
  }
  return cells;
}

QImage drawn(const QString& character) {
  QImage canvas(kDrawSize, kDrawSize, QImage::Format_Grayscale8);
  canvas.fill(255);
  QPainter painter(&canvas);
  QFont font;
  font.setPixelSize(kDrawSize * 3 / 4);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(canvas.rect(), Qt::AlignCenter, character);
  return canvas;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = double(a.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace

double glyphLikeness(const QImage& crop, const QString& character) {
  const auto seen = inkGrid(crop.convertToFormat(QImage::Format_Grayscale8));
  const auto expected = inkGrid(drawn(character));
  if (!seen || !expected) return 0;
  return correlation(*seen, *expected);
}

}  // namespace marvokel::daemon::backends
