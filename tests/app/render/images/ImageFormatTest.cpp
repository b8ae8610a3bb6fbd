#include <gtest/gtest.h>

#include <string>

#include "app/render/images/ImageFormat.h"

namespace marvokel::images {
namespace {

std::optional<ImageFormat> sniff(const std::string& bytes) {
  return format_from_signature(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(ImageFormatTest, SignaturesPickTheirFormat) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, ImageFormat>> cases = {
      {"\x89PNG\r\n\x1a\n...."s, ImageFormat::Png},
      {"\xff\xd8\xff\xe0"s, ImageFormat::Jpeg},
      {"GIF87a"s, ImageFormat::Gif},
      {"GIF89a"s, ImageFormat::Gif},
      {"RIFF\x10\0\0\0WEBPVP8 "s, ImageFormat::WebP},
      {"MM\0\x2a"s, ImageFormat::Tiff},
      {"II\x2a\0"s, ImageFormat::Tiff},
      {"DDS \x7c"s, ImageFormat::Dds},
      {"BM\0\0"s, ImageFormat::Bmp},
      {"\0\0\1\0\1\0"s, ImageFormat::Ico},
      {"#?RADIANCE\n"s, ImageFormat::Hdr},
      {"\0\0\0\x1c" "ftypavif"s, ImageFormat::Avif},
      {"\x76\x2f\x31\x01"s, ImageFormat::OpenExr},
      {"qoif"s, ImageFormat::Qoi},
      {"P1"s, ImageFormat::Pnm},
      {"P7\n"s, ImageFormat::Pnm},
      {"farbfeld"s, ImageFormat::Farbfeld},
  };
  for (const auto& [bytes, format] : cases) {
    const auto found = sniff(bytes);
    ASSERT_TRUE(found.has_value()) << format_name(format);
    EXPECT_EQ(*found, format) << format_name(format);
  }
  for (const std::string& none : {"P8"s, "RIFF\0\0\0\0WAVE"s, "GIF90a"s, ""s, "B"s}) {
    EXPECT_FALSE(sniff(none).has_value()) << none;
  }
}

TEST(ImageFormatTest, ExtensionsFoldAsciiCaseOnly) {
  EXPECT_EQ(format_from_extension("TGA"), ImageFormat::Tga);
  EXPECT_EQ(format_from_extension("Jfif"), ImageFormat::Jpeg);
  EXPECT_EQ(format_from_extension("apng"), ImageFormat::Png);
  EXPECT_EQ(format_from_extension("ff"), ImageFormat::Farbfeld);
  EXPECT_FALSE(format_from_extension("xyz").has_value());
  EXPECT_FALSE(format_from_extension("\xff\xfe").has_value());
  // Only ASCII letters fold: a Kelvin sign is not a K.
  EXPECT_FALSE(format_from_extension("pn\xe2\x84\xaa").has_value());
}

}  // namespace
}  // namespace marvokel::images
