#include "daemon/platform/CameraFrameConverter.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "support/QtApp.h"

namespace marvokel::daemon::backends {
namespace {

using Format = CameraFrameConverter::Format;

struct Bgra {
  int b, g, r, a;
};

Bgra pixel(const media::PixelBuffer& image, int x, int y) {
  const std::uint8_t* p = image.row(y) + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Packed Y0 U Y1 V for a whole frame of one colour.
std::vector<std::uint8_t> yuyv(int width, int height, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  std::vector<std::uint8_t> data;
  for (int i = 0; i < width * height / 2; ++i) data.insert(data.end(), {y, u, y, v});
  return data;
}

TEST(CameraFrameConverterTest, YuyvBecomesOpaqueBgra) {
  CameraFrameConverter converter(Format::yuyv, 64, 36);
  struct Case {
    const char* what;
    std::uint8_t y, u, v;
    Bgra expected;
  };
  // Limited-range BT.601, as webcams deliver it.
  const std::vector<Case> cases{
      {"mid grey", 126, 128, 128, {128, 128, 128, 255}},
      {"white", 235, 128, 128, {255, 255, 255, 255}},
      {"red", 81, 90, 240, {0, 0, 255, 255}},
      {"blue", 41, 240, 110, {255, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    const auto image = converter.convert(yuyv(64, 36, c.y, c.u, c.v));
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 36);
    EXPECT_EQ(image->stride, 64 * 4);
    const Bgra got = pixel(*image, 10, 20);
    EXPECT_NEAR(got.b, c.expected.b, 4) << c.what;
    EXPECT_NEAR(got.g, c.expected.g, 4) << c.what;
    EXPECT_NEAR(got.r, c.expected.r, 4) << c.what;
    EXPECT_EQ(got.a, 255) << c.what;
  }
}

TEST(CameraFrameConverterTest, ShortYuyvFrameIsRefused) {
  CameraFrameConverter converter(Format::yuyv, 64, 36);
  auto data = yuyv(64, 36, 126, 128, 128);
  data.resize(data.size() - 2);
  EXPECT_EQ(converter.convert(data), nullptr);
}

std::vector<std::uint8_t> jpeg(const QColor& colour, int width, int height) {
  test::qt_app();  // image format plugins
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, "JPEG", 95));
  return {bytes.begin(), bytes.end()};
}

TEST(CameraFrameConverterTest, MotionJpegFramesDecode) {
  CameraFrameConverter converter(Format::mjpeg, 96, 64);
  for (const QColor colour : {QColor(200, 40, 30), QColor(20, 180, 60), QColor(30, 60, 220)}) {
    const auto image = converter.convert(jpeg(colour, 96, 64));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 96);
    EXPECT_EQ(image->height, 64);
    const Bgra got = pixel(*image, 48, 32);
    EXPECT_NEAR(got.r, colour.red(), 6);
    EXPECT_NEAR(got.g, colour.green(), 6);
    EXPECT_NEAR(got.b, colour.blue(), 6);
    EXPECT_EQ(got.a, 255);
  }
}

TEST(CameraFrameConverterTest, BrokenMotionJpegIsDroppedAndTheNextFrameStillDecodes) {
  CameraFrameConverter converter(Format::mjpeg, 32, 32);
  const std::vector<std::uint8_t> garbage(500, 0x5a);
  EXPECT_EQ(converter.convert(garbage), nullptr);
  EXPECT_EQ(converter.convert({}), nullptr);
  EXPECT_NE(converter.convert(jpeg(Qt::gray, 32, 32)), nullptr);
}

}  // namespace
}  // namespace marvokel::daemon::backends
