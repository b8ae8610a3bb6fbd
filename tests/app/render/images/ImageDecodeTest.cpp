#include <ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <qoi.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ImageFixtures.h"
#include "app/render/images/ExifOrientation.h"
#include "app/render/images/ImageCodec.h"
#include "support/CommandOutput.h"
#include "support/TempTree.h"

namespace marvokel::images {
namespace {

using test::TempTree;
using namespace test::images;

constexpr std::uint32_t kW = 5, kH = 3;

class ImageDecodeTest : public ::testing::Test {
 protected:
  // The pattern as a PPM file, the source of every converted fixture.
  std::filesystem::path source() {
    const auto path = tree / "source.ppm";
    if (!std::filesystem::exists(path)) write_bytes(path, ppm_bytes(kW, kH, rgb_pattern(kW, kH)));
    return path;
  }
  // `target` is "coder:file"; the file is made in the tree.
  std::filesystem::path converted(const std::string& options, const std::string& target) {
    const auto colon = target.find(':');
    const auto path = tree / target.substr(colon + 1);
    convert(source().string() + " " + options + " " + target.substr(0, colon + 1) + path.string());
    return path;
  }
  TempTree tree;
};

struct LosslessCase {
  const char* name;
  const char* options;
  const char* target;  // ImageMagick's output, prefix: selects the coder
  PixelLayout layout;
};

class LosslessFormats : public ImageDecodeTest, public ::testing::WithParamInterface<LosslessCase> {};

// Every lossless format gives back the exact pixels, in the layout of its
// file, and is found by its signature whatever the file is called.
TEST_P(LosslessFormats, DecodeToThePixelsThatWereWritten) {
  const auto& c = GetParam();
  auto path = converted(c.options, c.target);
  // Drop the coder prefix and the extension: only the signature may decide.
  const auto plain = tree / (std::string(c.name) + "-noext");
  std::filesystem::rename(path, plain);
  auto image = decode_image_file(plain.string());
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->width, kW);
  EXPECT_EQ(image->height, kH);
  EXPECT_EQ(layout_name(image->layout), std::string(layout_name(c.layout)));
  EXPECT_EQ(rgb_of(*image), rgb_pattern(kW, kH));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LosslessFormats,
    ::testing::Values(LosslessCase{"png", "", "png24:x.png", PixelLayout::Rgb8},
                      LosslessCase{"bmp", "", "bmp3:x.bmp", PixelLayout::Rgb8},
                      LosslessCase{"tiff", "-compress lzw", "tiff:x.tiff", PixelLayout::Rgba8},
                      LosslessCase{"gif", "", "gif:x.gif", PixelLayout::Rgba8},
                      LosslessCase{"webp", "-define webp:lossless=true", "webp:x.webp", PixelLayout::Rgb8},
                      LosslessCase{"pam", "", "pam:x.pam", PixelLayout::Rgb8},
                      LosslessCase{"ppm", "-compress none", "ppm:x.ppm", PixelLayout::Rgb8},
                      LosslessCase{"ico", "", "ico:x.ico", PixelLayout::Rgba8},
                      LosslessCase{"dds", "-define dds:compression=none", "dds:x.dds", PixelLayout::Rgba8}),
    [](const auto& info) { return std::string(info.param.name); });

// Formats without a signature or without an ImageMagick coder here.

// An uncompressed 24-bit TGA of the pattern, rows top-down or bottom-up.
Bytes tga_bytes(bool top_down) {
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kW, 0, kH, 0, 24, std::uint8_t(top_down ? 0x20 : 0x00)};
  const auto rgb = rgb_pattern(kW, kH);
  for (std::uint32_t row = 0; row < kH; ++row) {
    const std::uint32_t y = top_down ? row : kH - 1 - row;
    for (std::uint32_t x = 0; x < kW; ++x) {
      const std::size_t i = (std::size_t(y) * kW + x) * 3;
      tga.insert(tga.end(), {rgb[i + 2], rgb[i + 1], rgb[i]});
    }
  }
  return tga;
}

TEST_F(ImageDecodeTest, TgaDecodesByItsExtensionInEitherCaseButNotFromMemory) {
  for (const bool top_down : {true, false}) {
    write_bytes(tree / "x.TGA", tga_bytes(top_down));
    auto image = decode_image_file((tree / "x.TGA").string());
    ASSERT_TRUE(image.has_value()) << image.error().message;
    EXPECT_EQ(image->layout, PixelLayout::Rgb8);
    EXPECT_EQ(rgb_of(*image), rgb_pattern(kW, kH)) << "top-down " << top_down;
  }
  std::filesystem::rename(tree / "x.TGA", tree / "x.tga");
  EXPECT_TRUE(decode_image_file((tree / "x.tga").string()).has_value());

  auto from_memory = decode_image_memory(tga_bytes(true));
  ASSERT_FALSE(from_memory.has_value());
  EXPECT_EQ(from_memory.error().kind, ImageDecodeError::Kind::UndeterminedFormat);
  EXPECT_EQ(from_memory.error().message, "The image format could not be determined");

  // Pixel data cut short is an error, not a picture padded with black.
  Bytes cut = tga_bytes(true);
  cut.resize(cut.size() - 4);
  write_bytes(tree / "cut.tga", cut);
  EXPECT_FALSE(decode_image_file((tree / "cut.tga").string()).has_value());
}

TEST_F(ImageDecodeTest, QoiKeepsItsChannels) {
  const auto rgb = rgb_pattern(kW, kH);
  Bytes rgba;
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], std::uint8_t(i)});
  qoi_desc desc{kW, kH, 4, QOI_SRGB};
  int length = 0;
  void* encoded = qoi_encode(rgba.data(), &desc, &length);
  ASSERT_NE(encoded, nullptr);
  const Bytes bytes(static_cast<std::uint8_t*>(encoded), static_cast<std::uint8_t*>(encoded) + length);
  std::free(encoded);
  auto image = decode_image_memory(bytes);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->layout, PixelLayout::Rgba8);
  EXPECT_EQ(image->bytes, rgba);
}

TEST_F(ImageDecodeTest, FarbfeldIsSixteenBitRgba) {
  Bytes bytes = {'f', 'a', 'r', 'b', 'f', 'e', 'l', 'd', 0, 0, 0, 2, 0, 0, 0, 1};
  // (0x1234, 0xffff, 0x0000, 0x8000), (0x0001, 0x0203, 0xfedc, 0xffff)
  for (std::uint16_t v : {0x1234, 0xffff, 0x0000, 0x8000, 0x0001, 0x0203, 0xfedc, 0xffff}) {
    bytes.push_back(std::uint8_t(v >> 8));
    bytes.push_back(std::uint8_t(v));
  }
  auto image = decode_image_memory(bytes);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  ASSERT_EQ(image->layout, PixelLayout::Rgba16);
  std::uint16_t samples[8];
  ASSERT_EQ(image->bytes.size(), sizeof samples);
  std::memcpy(samples, image->bytes.data(), sizeof samples);
  EXPECT_EQ(samples[0], 0x1234);
  EXPECT_EQ(samples[3], 0x8000);
  EXPECT_EQ(samples[6], 0xfedc);
  // The normalised conversion: (v + 128) / 257.
  EXPECT_EQ(*to_rgba8(*image), (Bytes{18, 255, 0, 128, 0, 2, 254, 255}));
}

// The file holds linear light, colour multiplied by alpha: out comes sRGB-encoded straight colour.
TEST_F(ImageDecodeTest, OpenExrIsFloatRgbaInSrgbWithStraightAlpha) {
  const auto path = tree / "x.exr";
  {
    Imf::Rgba pixels[2] = {Imf::Rgba(0.25f, 0.5f, 1.0f, 1.0f), Imf::Rgba(2.0f, 0.0f, 0.125f, 0.5f)};
    Imf::RgbaOutputFile file(path.c_str(), 2, 1, Imf::WRITE_RGBA);
    file.setFrameBuffer(pixels, 1, 2);
    file.writePixels(1);
  }
  auto image = decode_image_file(path.string());
  ASSERT_TRUE(image.has_value()) << image.error().message;
  ASSERT_EQ(image->layout, PixelLayout::RgbaF32);
  float samples[8];
  ASSERT_EQ(image->bytes.size(), sizeof samples);
  std::memcpy(samples, image->bytes.data(), sizeof samples);
  const auto encoded = [](double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
  EXPECT_NEAR(samples[0], encoded(0.25), 1e-5);
  EXPECT_NEAR(samples[1], encoded(0.5), 1e-5);
  EXPECT_FLOAT_EQ(samples[2], 1.0f);
  // Half covered: 2.0 and 0.125 of colour stand for 4.0 and 0.25 of light.
  EXPECT_NEAR(samples[4], encoded(4.0), 1e-4);
  EXPECT_FLOAT_EQ(samples[5], 0.0f);
  EXPECT_NEAR(samples[6], encoded(0.25), 1e-5);
  EXPECT_FLOAT_EQ(samples[7], 0.5f);
  // Floats clamp to 0..1 and round half away from zero.
  EXPECT_EQ(*to_rgba8(*image), (Bytes{137, 188, 255, 255, 255, 0, 137, 128}));
}

TEST_F(ImageDecodeTest, RadianceHdrIsFloatRgb) {
  converted("", "hdr:x.hdr");
  auto image = decode_image_file((tree / "x.hdr").string());
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->layout, PixelLayout::RgbF32);
  EXPECT_EQ(image->width, kW);
  // RGBE keeps about 8 bits of mantissa and stores linear light: compare
  // against the pattern made linear by ImageMagick's reading, coarsely.
  float first[3];
  std::memcpy(first, image->bytes.data(), sizeof first);
  EXPECT_GT(first[2], 0.0f);
  EXPECT_LT(first[0], first[1]);
}

struct NetpbmCase {
  const char* name;
  std::string text;
  PixelLayout layout;
  Bytes rgba8;
};

class NetpbmVariants : public ::testing::TestWithParam<NetpbmCase> {};

TEST_P(NetpbmVariants, DecodeWithTheirSampleRange) {
  const auto& c = GetParam();
  const Bytes bytes(c.text.begin(), c.text.end());
  auto image = decode_image_memory(bytes);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(layout_name(image->layout), std::string(layout_name(c.layout)));
  EXPECT_EQ(*to_rgba8(*image), c.rgba8);
}

INSTANTIATE_TEST_SUITE_P(
    Netpbm, NetpbmVariants,
    ::testing::Values(
        // In PBM, 1 is black.
        NetpbmCase{"plain_pbm", "P1\n# comment\n2 1\n1 0\n", PixelLayout::Gray8, {0, 0, 0, 255, 255, 255, 255, 255}},
        NetpbmCase{"raw_pbm", std::string("P4\n3 1\n") + char(0xa0), PixelLayout::Gray8,
                   {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        // maxval 15 stretches to 0..255.
        NetpbmCase{"plain_pgm", "P2\n2 1\n15\n0 15\n", PixelLayout::Gray8, {0, 0, 0, 255, 255, 255, 255, 255}},
        NetpbmCase{"plain_ppm", "P3\n1 1\n255\n1 2 3\n", PixelLayout::Rgb8, {1, 2, 3, 255}},
        NetpbmCase{"raw_pgm_16", std::string("P5\n1 1\n65535\n\x80\x00", 15), PixelLayout::Gray16,
                   {128, 128, 128, 255}},
        NetpbmCase{"pam_gray_alpha",
                   std::string("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n") +
                       char(200) + char(100),
                   PixelLayout::GrayAlpha8, {200, 200, 200, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageDecodeTest, SixteenBitPngKeepsItsSamples) {
  std::string ppm = "P6\n1 1\n65535\n";
  for (std::uint16_t v : {0x0102, 0x8000, 0xfffe}) ppm += {char(v >> 8), char(v & 0xff)};
  write_bytes(tree / "wide.ppm", Bytes(ppm.begin(), ppm.end()));
  convert((tree / "wide.ppm").string() + " -depth 16 png48:" + (tree / "wide.png").string());
  auto image = decode_image_file((tree / "wide.png").string());
  ASSERT_TRUE(image.has_value()) << image.error().message;
  ASSERT_EQ(image->layout, PixelLayout::Rgb16);
  std::uint16_t samples[3];
  std::memcpy(samples, image->bytes.data(), sizeof samples);
  EXPECT_EQ(samples[0], 0x0102);
  EXPECT_EQ(samples[1], 0x8000);
  EXPECT_EQ(samples[2], 0xfffe);
}

TEST_F(ImageDecodeTest, RgbWideningAppliesToPngOnly) {
  converted("", "png24:x.png");
  converted("-quality 95", "jpeg:x.jpg");
  auto widened = decode_image(*ImageInput::open_path((tree / "x.png").string()), true);
  ASSERT_TRUE(widened.has_value()) << widened.error().message;
  ASSERT_EQ(widened->layout, PixelLayout::Rgba8);
  Bytes expected;
  const auto rgb = rgb_pattern(kW, kH);
  for (std::size_t i = 0; i < rgb.size(); i += 3) expected.insert(expected.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  EXPECT_EQ(widened->bytes, expected);

  auto plain = decode_image(*ImageInput::open_path((tree / "x.png").string()), false);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->layout, PixelLayout::Rgb8);
  for (bool expand : {false, true}) {
    auto decoded = decode_image(*ImageInput::open_path((tree / "x.jpg").string()), expand);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
    EXPECT_EQ(decoded->layout, PixelLayout::Rgb8);
  }
}

// A 100 × 100 RGB PNG needs 30000 bytes of pixels and 10000 more to widen;
// the decoder needs a little of its own besides (its row table).
TEST_F(ImageDecodeTest, BudgetDecidesWideningAndRefusesOversizedPixels) {
  const Bytes ppm = ppm_bytes(100, 100, Bytes(30000, 77));
  write_bytes(tree / "ten.ppm", ppm);
  convert((tree / "ten.ppm").string() + " -type TrueColor png24:" + (tree / "ten.png").string());
  struct Case {
    std::size_t budget;
    std::optional<PixelLayout> layout;  // none: "Memory limit exceeded"
  };
  for (const Case& c : {Case{29999, std::nullopt}, Case{39999, PixelLayout::Rgb8},
                        Case{44096, PixelLayout::Rgba8}}) {
    auto input = ImageInput::open_path((tree / "ten.png").string());
    ASSERT_TRUE(input.has_value());
    input->set_budget(c.budget);
    auto image = decode_image(std::move(*input), true);
    if (!c.layout) {
      ASSERT_FALSE(image.has_value()) << c.budget;
      EXPECT_EQ(image.error().kind, ImageDecodeError::Kind::MemoryLimit);
      EXPECT_EQ(image.error().message, "Memory limit exceeded");
    } else {
      ASSERT_TRUE(image.has_value()) << c.budget << ": " << image.error().message;
      EXPECT_EQ(image->layout, *c.layout) << c.budget;
    }
  }
}

// The header claims 16385 × 8192 RGBA (just over 512 MiB): refused before
// any pixel is read, so the image data may be garbage.
TEST_F(ImageDecodeTest, OversizedHeaderIsRefusedBeforeReadingPixels) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const Bytes ihdr = {0, 0, 0x40, 0x01, 0, 0, 0x20, 0x00, 8, 6, 0, 0, 0};
  // The header ends where image data starts; this data is never read.
  for (const auto& chunk : {png_chunk("IHDR", ihdr), png_chunk("IDAT", Bytes(16, 0xee)), png_chunk("IEND", {})}) {
    png.insert(png.end(), chunk.begin(), chunk.end());
  }
  auto image = decode_image_memory(png);
  ASSERT_FALSE(image.has_value());
  EXPECT_EQ(image.error().kind, ImageDecodeError::Kind::MemoryLimit);
  EXPECT_EQ(image.error().message, "Memory limit exceeded");
}

// Damaged files of every format end in an error, never a crash or an image.
TEST_F(ImageDecodeTest, DamagedFilesGiveErrors) {
  const std::vector<std::pair<std::string, std::string>> fixtures = {
      {"", "png24:d.png"}, {"", "jpeg:d.jpg"}, {"", "gif:d.gif"},         {"", "webp:d.webp"},
      {"", "tiff:d.tif"},  {"", "bmp3:d.bmp"}, {"", "ico:d.ico"},         {"", "pam:d.pam"},
      {"", "hdr:d.hdr"},   {"-define dds:compression=dxt5", "dds:d.dds"}};
  for (const auto& [options, target] : fixtures) {
    const auto file = target.substr(target.find(':') + 1);
    converted(options, target);
    const auto bytes = read_bytes(tree / file);
    const auto ext = file.substr(file.find('.'));
    // Cut short after the header, and a copy with its body overwritten.
    Bytes cut(bytes.begin(), bytes.begin() + long(std::min<std::size_t>(bytes.size(), 20)));
    Bytes scrambled = bytes;
    for (std::size_t i = 12; i < scrambled.size(); ++i) scrambled[i] = std::uint8_t(0xa5 ^ i * 7);
    for (const auto& [label, damaged] : {std::pair{"cut", cut}, std::pair{"scrambled", scrambled}}) {
      const auto path = tree / (std::string(label) + ext);
      write_bytes(path, damaged);
      auto image = decode_image_file(path.string());
      // Scrambling leaves some formats (uncompressed bitmaps) readable; then
      // the image keeps its claimed size.
      if (image.has_value()) {
        EXPECT_EQ(image->bytes.size(),
                  DecodedImage::byte_size(image->width, image->height, image->layout).value())
            << file << " " << label;
        EXPECT_STRNE(label, "cut") << file;
      } else {
        EXPECT_FALSE(image.error().message.empty()) << file << " " << label;
      }
    }
  }
}

TEST_F(ImageDecodeTest, FormatResolutionErrors) {
  struct Case {
    std::string file;
    Bytes bytes;
    ImageDecodeError::Kind kind;
    std::string message;
  };
  const Bytes avif = {0, 0, 0, 0x1c, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0};
  const Bytes unknown = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  for (const Case& c : {Case{"a.png", avif, ImageDecodeError::Kind::UnsupportedFormat,
                             "The image format Avif is not supported"},
                        Case{"noext", unknown, ImageDecodeError::Kind::UndeterminedFormat,
                             "The image format could not be determined"},
                        Case{"a.xyz", unknown, ImageDecodeError::Kind::UnmappedExtension,
                             "The file extension xyz was not recognized as an image format"}}) {
    write_bytes(tree / c.file, c.bytes);
    auto image = decode_image_file((tree / c.file).string());
    ASSERT_FALSE(image.has_value()) << c.file;
    EXPECT_EQ(image.error().kind, c.kind) << c.file;
    EXPECT_EQ(image.error().message, c.message) << c.file;
  }
  auto missing = decode_image_file((tree / "missing.png").string());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ImageDecodeError::Kind::Io);
  EXPECT_FALSE(missing.error().message.empty());
}

TEST_F(ImageDecodeTest, PngNamedJpgDecodesAsPng) {
  converted("", "png24:x.png");
  std::filesystem::rename(tree / "x.png", tree / "x.jpg");
  auto image = decode_image_file((tree / "x.jpg").string());
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(rgb_of(*image), rgb_pattern(kW, kH));
}

TEST_F(ImageDecodeTest, JpegComesOutUnrotatedAndGreyStaysGrey) {
  write_bytes(tree / "wide.ppm", ppm_bytes(8, 2, Bytes(48, 128)));
  convert((tree / "wide.ppm").string() + " jpeg:" + (tree / "plain.jpg").string());
  // An EXIF block whose only entry is orientation 6 (a quarter turn), right after SOI.
  const Bytes exif = {0xff, 0xe1, 0, 34,  'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2a, 0, 8, 0, 0, 0,
                      1,    0,    0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  Bytes jpeg = read_bytes(tree / "plain.jpg");
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
  write_bytes(tree / "turned.jpg", jpeg);
  const auto orientation = test::command_output("identify -format %[orientation] " + (tree / "turned.jpg").string());
  ASSERT_EQ(orientation.out, "RightTop");
  auto turned = decode_image_file((tree / "turned.jpg").string());
  ASSERT_TRUE(turned.has_value()) << turned.error().message;
  EXPECT_EQ(turned->width, 8u);
  EXPECT_EQ(turned->height, 2u);

  convert((tree / "wide.ppm").string() + " -colorspace Gray jpeg:" + (tree / "grey.jpg").string());
  auto grey = decode_image_file((tree / "grey.jpg").string());
  ASSERT_TRUE(grey.has_value()) << grey.error().message;
  EXPECT_EQ(grey->layout, PixelLayout::Gray8);
  EXPECT_NEAR(grey->bytes[0], 128, 2);
}

// A TIFF structure whose first directory holds only an orientation.
Bytes exif_block(int orientation, bool little_endian) {
  if (little_endian) return {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, std::uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(orientation), 0, 0, 0, 0, 0, 0};
}

TEST_F(ImageDecodeTest, ExifOrientationIsFoundWhereEachFormatKeepsIt) {
  // TIFF: its own tag, as ImageMagick writes it.
  converted("-orient LeftBottom", "tiff:turned.tif");
  // JPEG: after the JFIF segment, as many cameras and editors place it.
  converted("", "jpeg:plain.jpg");
  Bytes jpeg = read_bytes(tree / "plain.jpg");
  ASSERT_EQ(jpeg[3], 0xe0) << "a JFIF segment first";
  const std::size_t after_jfif = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
  Bytes app1 = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  const Bytes block = exif_block(5, false);
  app1.insert(app1.end(), block.begin(), block.end());
  app1[3] = std::uint8_t(app1.size() - 2);
  jpeg.insert(jpeg.begin() + std::ptrdiff_t(after_jfif), app1.begin(), app1.end());
  // PNG: an eXIf chunk after IHDR.
  converted("", "png24:plain.png");
  Bytes png = read_bytes(tree / "plain.png");
  const Bytes exif_chunk = png_chunk("eXIf", exif_block(3, true));
  png.insert(png.begin() + 33, exif_chunk.begin(), exif_chunk.end());
  // WebP: an EXIF chunk after the picture, the RIFF size grown to match.
  converted("", "webp:plain.webp");
  Bytes webp = read_bytes(tree / "plain.webp");
  const Bytes exif = exif_block(6, true);
  webp.insert(webp.end(), {'E', 'X', 'I', 'F', std::uint8_t(exif.size()), 0, 0, 0});
  webp.insert(webp.end(), exif.begin(), exif.end());
  const std::uint32_t riff = std::uint32_t(webp.size() - 8);
  for (int i = 0; i < 4; ++i) webp[4 + i] = std::uint8_t(riff >> (8 * i));
  Bytes truncated = jpeg;
  truncated.resize(after_jfif + 12);

  struct Case {
    const char* what;
    Bytes bytes;
    int orientation;
  };
  const std::vector<Case> cases = {
      {"TIFF", read_bytes(tree / "turned.tif"), 8}, {"JPEG", jpeg, 5},
      {"PNG", png, 3},                              {"WebP", webp, 6},
      {"JPEG without EXIF", read_bytes(tree / "plain.jpg"), 1},
      {"JPEG cut inside its EXIF", truncated, 1},
      {"no image at all", Bytes{'h', 'e', 'l', 'l', 'o'}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(exif_orientation(c.bytes), c.orientation) << c.what;
  // ImageMagick reads the same from the JPEG we made.
  write_bytes(tree / "exif.jpg", jpeg);
  EXPECT_EQ(test::command_output("identify -format %[orientation] " + (tree / "exif.jpg").string()).out, "LeftTop");
}

TEST_F(ImageDecodeTest, DataUrlsAndPaths) {
  converted("", "png24:x.png");
  const auto bytes = read_bytes(tree / "x.png");
  const std::string base64 = test::command_output("base64 -w0 " + (tree / "x.png").string()).out;
  ASSERT_FALSE(base64.empty());

  auto decoded = decode_data_url("data:image/png;base64," + base64 + "\n");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(rgb_of(*decoded), rgb_pattern(kW, kH));
  // The media type plays no part, but the "data:" scheme must lead.
  EXPECT_TRUE(decode_data_url("data:whatever;base64," + base64).has_value());
  EXPECT_FALSE(decode_data_url("whatever base64," + base64).has_value());

  std::string broken = base64;
  broken.insert(broken.size() / 2, "\n");
  EXPECT_FALSE(decode_data_url("data:image/png;base64," + broken).has_value());
  const std::string svg = test::command_output("printf '<svg xmlns=\"http://www.w3.org/2000/svg\"/>' | base64 -w0").out;
  EXPECT_FALSE(decode_data_url("data:image/svg+xml;base64," + svg).has_value());

  EXPECT_TRUE(decode_data_url((tree / "x.png").string()).has_value());
  EXPECT_FALSE(decode_data_url((tree / "missing.png").string()).has_value());
  // A path holding "base64," is still a path: the file is opened.
  std::filesystem::create_directories(tree / "base64,dir");
  std::filesystem::copy_file(tree / "x.png", tree / "base64,dir" / "x.png");
  auto from_path = decode_data_url((tree / "base64,dir" / "x.png").string());
  ASSERT_TRUE(from_path.has_value());
  EXPECT_EQ(rgb_of(*from_path), rgb_pattern(kW, kH));
}

}  // namespace
}  // namespace marvokel::images
