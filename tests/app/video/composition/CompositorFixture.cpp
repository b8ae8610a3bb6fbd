#include "CompositorFixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/QtApp.h"

namespace marvokel::composition::test {

QImage solid(int width, int height, Rgba c, QImage::Format format) {
  marvokel::test::qt_app();
  QImage image(width, height, QImage::Format_RGBA8888);
  image.fill(QColor(c[0], c[1], c[2], c[3]));
  return image.convertToFormat(format);
}

QImage halves(int width, int height, Rgba left, Rgba right) {
  QImage image(width, height, QImage::Format_RGBA8888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba& c = x < width / 2 ? left : right;
      image.setPixelColor(x, y, QColor(c[0], c[1], c[2], c[3]));
    }
  return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

Rgba pixel(const QImage& image, int x, int y) {
  const QImage rgba = image.format() == QImage::Format_RGBA8888_Premultiplied
                          ? image
                          : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const std::uint8_t* p = rgba.constScanLine(y) + std::size_t(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

bool near(const Rgba& a, const Rgba& b, int tolerance) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

std::string describe(const Rgba& c) { return fmt::format("({}, {}, {}, {})", c[0], c[1], c[2], c[3]); }

CompositorInput small_input() {
  marvokel::test::qt_app();
  CompositorInput input;
  model::Segment clip;
  clip.id = "segment-1";
  clip.original_end = 10;
  clip.trim_max_end = 10;
  input.state.segments = {clip};
  input.state.camera_style.shadow = 0;
  input.source_width = 40;
  input.source_height = 30;
  input.frame_rate = 30;
  return input;
}

QImage render(VideoCompositor& compositor, const FrameSources& sources, double t) {
  auto frame = compositor.render_frame_at(sources, t);
  EXPECT_TRUE(frame.has_value()) << (frame ? "" : frame.error());
  return frame ? *frame : QImage();
}

FrameSources sources(std::optional<QImage> screen, std::optional<QImage> camera) {
  FrameSources s;
  s.screen = std::move(screen);
  s.camera = std::move(camera);
  return s;
}

}  // namespace marvokel::composition::test
