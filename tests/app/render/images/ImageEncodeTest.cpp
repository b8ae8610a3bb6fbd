#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <random>
#include <set>

#include "ImageFixtures.h"
#include "app/render/images/ImageCodec.h"
#include "support/CommandOutput.h"
#include "support/TempTree.h"

namespace marvokel::images {
namespace {

using test::TempTree;
using namespace test::images;

Bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = std::uint8_t(generator());
  return bytes;
}

TEST(PngEncodeTest, RoundTripKeepsEveryByte) {
  // Random straight RGBA, colour kept also under alpha 0.
  const auto rgba = random_bytes(37 * 23 * 4, 7);
  auto png = encode_png(37, 23, rgba);
  ASSERT_TRUE(png.has_value()) << png.error();
  auto image = decode_image_memory(*png);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->layout, PixelLayout::Rgba8);
  EXPECT_EQ(image->width, 37u);
  EXPECT_EQ(image->bytes, rgba);
}

TEST(PngEncodeTest, WritesOnlyTheChunksItShould) {
  auto png = encode_png(1, 1, Bytes{1, 2, 3, 4});
  ASSERT_TRUE(png.has_value()) << png.error();
  EXPECT_EQ(png_chunk_types(*png), (std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"}));
  // IHDR: depth 8, colour type 6, compression 0, filter 0, no interlace.
  EXPECT_EQ(Bytes(png->begin() + 24, png->begin() + 29), (Bytes{8, 6, 0, 0, 0}));
  // sRGB's single byte: relative colorimetric.
  const std::size_t srgb = 8 + 25;
  EXPECT_EQ((*png)[srgb + 3], 1);
  EXPECT_EQ((*png)[srgb + 8], 1);
  // The zlib header's level field says "fastest" (0; the default level writes 2).
  const std::size_t idat = srgb + 13;
  EXPECT_EQ((*png)[idat + 8] & 0x0f, 8);  // deflate
  EXPECT_EQ((*png)[idat + 9] >> 6, 0);

  TempTree tree;
  const auto big = random_bytes(64 * 64 * 4, 3);
  write_bytes(tree / "x.png", *encode_png(64, 64, big));
  const auto check = test::command_output("pngcheck -q " + (tree / "x.png").string() + " 2>&1");
  EXPECT_EQ(check.status, 0) << check.out;
}

// The IDAT data inflated: each row's filter byte, then its residues.
Bytes inflated_image_data(const Bytes& png) {
  Bytes stream;
  std::size_t pos = 8;
  while (pos + 8 <= png.size()) {
    const std::uint32_t n = std::uint32_t(png[pos]) << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
    if (std::string(reinterpret_cast<const char*>(png.data() + pos + 4), 4) == "IDAT") {
      stream.insert(stream.end(), png.begin() + long(pos + 8), png.begin() + long(pos + 8 + n));
    }
    pos += 12 + n;
  }
  z_stream z{};
  inflateInit(&z);
  Bytes out(1 << 20);
  z.next_in = stream.data();
  z.avail_in = uInt(stream.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int status = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(status, Z_STREAM_END);
  return out;
}

// The filter type (1 Sub, 2 Up, 3 Average, 4 Paeth) whose residues have the
// smallest sum of |int8|, worked out here from the pixels.
int least_residue_filter(const Bytes& rgba, std::size_t width, std::size_t y) {
  const auto at = [&](std::size_t row, long i) -> int {
    return i < 0 ? 0 : rgba[row * width * 4 + std::size_t(i)];
  };
  long sums[4] = {0, 0, 0, 0};
  for (long i = 0; i < long(width * 4); ++i) {
    const int x = at(y, i), a = at(y, i - 4);
    const int b = y > 0 ? at(y - 1, i) : 0, c = y > 0 ? at(y - 1, i - 4) : 0;
    const int p = a + b - c;
    const int paeth = (std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c)) ? a
                      : std::abs(p - b) <= std::abs(p - c)                                       ? b
                                                                                                  : c;
    const int predictions[4] = {a, b, (a + b) / 2, paeth};
    for (int f = 0; f < 4; ++f) sums[f] += std::abs(int(std::int8_t(std::uint8_t(x - predictions[f]))));
  }
  return int(std::min_element(sums, sums + 4) - sums) + 1;
}

TEST(PngEncodeTest, EachRowTakesTheFilterWithTheSmallestResidues) {
  // Pictures whose rows favour each of the four filters: noise, flat rows,
  // vertical stripes, a diagonal ramp, a soft two-way gradient.
  const std::size_t w = 24, h = 12;
  std::vector<Bytes> pictures;
  pictures.push_back(random_bytes(w * h * 4, 11));
  Bytes rows, stripes, ramp, soft;
  std::mt19937 jitter(5);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      for (std::size_t ch = 0; ch < 4; ++ch) {
        rows.push_back(std::uint8_t(y * 20 + ch));
        stripes.push_back(std::uint8_t(((x * 37) % 251) + ch));
        ramp.push_back(std::uint8_t(x * 9 + y * 7 + ch));
        soft.push_back(std::uint8_t((x * x + y * y * 3) / 4 + (jitter() % 3)));
      }
    }
  }
  for (Bytes* p : {&rows, &stripes, &ramp, &soft}) pictures.push_back(*p);
  std::set<int> used;
  for (const Bytes& rgba : pictures) {
    const auto png = encode_png(std::uint32_t(w), std::uint32_t(h), rgba);
    ASSERT_TRUE(png.has_value()) << png.error();
    const Bytes data = inflated_image_data(*png);
    ASSERT_EQ(data.size(), h * (w * 4 + 1));
    for (std::size_t y = 0; y < h; ++y) {
      const int chosen = data[y * (w * 4 + 1)];
      EXPECT_EQ(chosen, least_residue_filter(rgba, w, y)) << "picture " << (&rgba - pictures.data()) << " row " << y;
      used.insert(chosen);
    }
  }
  EXPECT_EQ(used, (std::set<int>{1, 2, 3, 4})) << "the pictures should call for every filter";
}

TEST(PngEncodeTest, RefusesEmptyImagesAndWrongSizes) {
  struct Case {
    std::uint32_t w, h;
    std::size_t bytes;
    std::string error;
  };
  for (const Case& c : {Case{0, 0, 0, "Zero width not allowed"}, Case{0, 3, 0, "Zero width not allowed"},
                        Case{3, 0, 0, "Zero height not allowed"},
                        Case{2, 2, 15, "wrong data size, expected 16 got 15"},
                        Case{2, 2, 20, "wrong data size, expected 16 got 20"}}) {
    auto png = encode_png(c.w, c.h, Bytes(c.bytes));
    ASSERT_FALSE(png.has_value()) << c.error;
    EXPECT_EQ(png.error(), c.error);
  }
}

TEST(JpegEncodeTest, QualityIsWrittenAndTradesSizeForError) {
  TempTree tree;
  // A smooth picture.
  Bytes rgb;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      rgb.insert(rgb.end(), {std::uint8_t(x * 4), std::uint8_t(y * 4), std::uint8_t((x + y) * 2)});
    }
  }
  auto error_at = [&](int quality, std::size_t& size) {
    auto jpeg = encode_jpeg(64, 64, rgb, quality);
    EXPECT_TRUE(jpeg.has_value());
    size = jpeg->size();
    auto image = decode_image_memory(*jpeg);
    EXPECT_TRUE(image.has_value());
    EXPECT_EQ(image->layout, PixelLayout::Rgb8);
    double sum = 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) sum += std::abs(int(image->bytes[i]) - int(rgb[i]));
    return sum / double(rgb.size());
  };
  std::size_t low_size = 0, high_size = 0;
  const double low_error = error_at(10, low_size);
  const double high_error = error_at(95, high_size);
  EXPECT_LT(low_size, high_size);
  EXPECT_GT(low_error, high_error);
  EXPECT_LT(high_error, 3.0);

  write_bytes(tree / "q.jpg", *encode_jpeg(64, 64, rgb, 92));
  EXPECT_EQ(test::command_output("identify -format %Q " + (tree / "q.jpg").string()).out, "92");
}

TEST(JpegEncodeTest, RefusesWrongSizes) {
  EXPECT_FALSE(encode_jpeg(0, 1, Bytes{}, 90).has_value());
  auto wrong = encode_jpeg(2, 2, Bytes(11), 90);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error(), "wrong data size, expected 12 got 11");
}

}  // namespace
}  // namespace marvokel::images
