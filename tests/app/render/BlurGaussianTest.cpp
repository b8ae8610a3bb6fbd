// The box filter must stand in for a true Gaussian: compare against
// ImageMagick's -gaussian-blur, whose default edge handling (edge pixels
// extended) is the one of blur_image_rgba.
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/render/Blur.h"
#include "common/process/ChildProcess.h"

namespace marvokel::blur {
namespace {

constexpr int kSize = 96;

void write_ppm(const std::string& path, const std::vector<std::uint8_t>& rgb) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kSize << " " << kSize << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
}

std::vector<std::uint8_t> read_ppm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (magic != "P6" || w != kSize || h != kSize || maxval != 255) return {};
  std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
  return in ? rgb : std::vector<std::uint8_t>{};
}

TEST(BlurGaussian, SigmaEightIsCloseToImageMagicksGaussian) {
  const QString convert = QStandardPaths::findExecutable("convert");
  ASSERT_FALSE(convert.isEmpty()) << "ImageMagick's convert is needed (scripts/deps installs it)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  // A bright square, a thin line and a gradient: edges, a peak and a ramp.
  std::vector<std::uint8_t> rgb(std::size_t(kSize) * kSize * 3, 0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      std::uint8_t* p = &rgb[(std::size_t(y) * kSize + x) * 3];
      if (x >= 20 && x < 50 && y >= 25 && y < 60) p[0] = p[1] = p[2] = 255;
      if (x == 70) p[0] = 255;
      p[2] = std::uint8_t(std::max<int>(p[2], y * 2));
    }
  }
  const std::string in_path = dir.filePath("in.ppm").toStdString();
  const std::string out_path = dir.filePath("out.ppm").toStdString();
  write_ppm(in_path, rgb);

  auto child = process::ChildProcess::spawn(
      {.argv = {convert.toStdString(), in_path, "-gaussian-blur", "0x8", "-depth", "8", out_path}});
  ASSERT_TRUE(child.has_value()) << child.error();
  const auto status = child->wait_for(std::chrono::seconds(60));
  ASSERT_TRUE(status && status->success());
  const auto expected = read_ppm(out_path);
  ASSERT_FALSE(expected.empty());

  std::vector<std::uint8_t> rgba(std::size_t(kSize) * kSize * 4);
  for (std::size_t i = 0; i < std::size_t(kSize) * kSize; ++i) {
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = rgb[i * 3 + c];
    rgba[i * 4 + 3] = 255;
  }
  blur_image_rgba(rgba, kSize, kSize, 8);

  int worst = 0;
  double total = 0;
  for (std::size_t i = 0; i < std::size_t(kSize) * kSize; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int diff = std::abs(int(rgba[i * 4 + c]) - int(expected[i * 3 + c]));
      worst = std::max(worst, diff);
      total += diff;
    }
  }
  EXPECT_LE(worst, 4);
  EXPECT_LT(total / (kSize * kSize * 3), 1.0);
}

}  // namespace
}  // namespace marvokel::blur
