#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include <cmath>
#include <cstring>

#include "ImageFixtures.h"
#include "app/render/images/ImageCodec.h"
#include "support/TempTree.h"

namespace marvokel::images {
namespace {

using test::TempTree;
using namespace test::images;

Bytes grey_profile() {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  auto bytes = save_profile(cmsCreateGrayProfile(cmsD50_xyY(), linear));
  cmsFreeToneCurve(linear);
  return bytes;
}

class ColorProfileTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) { return (tree / name).string(); }
  TempTree tree;
};

TEST_F(ColorProfileTest, RgbProfilesConvertToSrgbWithAlphaAdded) {
  write_bytes(tree / "linear.icc", linear_rgb_profile());
  write_bytes(tree / "grey.ppm", ppm_bytes(4, 4, Bytes(48, 128)));
  convert(file("grey.ppm") + " -profile " + file("linear.icc") + " -type TrueColor -quality 100 jpeg:" + file("a.jpg"));
  auto jpeg = decode_image_file(file("a.jpg"));
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error().message;
  ASSERT_EQ(jpeg->layout, PixelLayout::Rgba8);
  EXPECT_NEAR(jpeg->bytes[0], 188, 3);
  EXPECT_EQ(jpeg->bytes[3], 255);

  convert(file("grey.ppm") + " -profile " + file("linear.icc") + " -type TrueColor -depth 16 png48:" + file("b.png"));
  auto wide = decode_image_file(file("b.png"));
  ASSERT_TRUE(wide.has_value()) << wide.error().message;
  ASSERT_EQ(wide->layout, PixelLayout::Rgba16);
  std::uint16_t px[4];
  std::memcpy(px, wide->bytes.data(), sizeof px);
  EXPECT_NEAR(px[0] / 257.0, 188, 3);
  EXPECT_EQ(px[3], 65535);

  // Even an sRGB profile runs the transform, so the alpha channel appears.
  write_bytes(tree / "srgb.icc", save_profile(cmsCreate_sRGBProfile()));
  convert(file("grey.ppm") + " -profile " + file("srgb.icc") + " -type TrueColor png24:" + file("c.png"));
  auto srgb = decode_image_file(file("c.png"));
  ASSERT_TRUE(srgb.has_value()) << srgb.error().message;
  EXPECT_EQ(srgb->layout, PixelLayout::Rgba8);
  EXPECT_NEAR(srgb->bytes[0], 128, 1);
}

TEST_F(ColorProfileTest, GreyImagesKeepTheirLayout) {
  write_bytes(tree / "grey.icc", grey_profile());
  const std::string pgm = "P5\n2 2\n255\n\x80\x80\x80\x80";
  write_bytes(tree / "g.pgm", Bytes(pgm.begin(), pgm.end()));
  convert(file("g.pgm") + " -profile " + file("grey.icc") + " -define png:color-type=0 png:" + file("g.png"));
  const auto bytes = read_bytes(tree / "g.png");
  const auto types = png_chunk_types(bytes);
  ASSERT_NE(std::find(types.begin(), types.end(), "iCCP"), types.end()) << "the fixture lost its profile";
  auto image = decode_image_file(file("g.png"));
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->layout, PixelLayout::Gray8);
  EXPECT_EQ(image->bytes[0], 128);
}

// How far two decodes of the same picture lie apart: the mean absolute
// difference of the RGB samples in percent of full scale, and the PSNR.
struct Distance {
  double percent = 100;
  double psnr = 0;
};

Distance distance(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return {};
  double sum = 0, squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = std::abs(int(a[i]) - int(b[i]));
    sum += d;
    squares += d * d;
  }
  const double mse = squares / double(a.size());
  return {100.0 * sum / (255.0 * double(a.size())), mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse)};
}

// A photo separated for print with one of ghostscript's CMYK profiles, as
// ImageMagick writes it (inverted Adobe CMYK, the profile embedded), shows as
// ImageMagick shows it through that profile; without a profile, as the plain
// arithmetic of ink on white does.
TEST_F(ColorProfileTest, CmykJpegShowsThroughItsEmbeddedProfile) {
  const std::string icc = "/usr/share/color/icc/ghostscript/";
  const auto rgb = [&](const std::string& name) {
    auto image = decode_image_file(file(name));
    EXPECT_TRUE(image.has_value()) << name << ": " << image.error().message;
    return image ? rgb_of(*image) : Bytes{};
  };
  struct Case {
    std::string file;
    Bytes reference;
  };
  std::vector<Case> cases;
  for (const std::string press : {"default_cmyk", "ps_cmyk"}) {
    const std::string jpeg = press + ".jpg";
    convert("rose: -resize '280x184!' -profile " + icc + "srgb.icc -profile " + icc + press + ".icc -quality 92 jpeg:" +
            file(jpeg));
    // ImageMagick's readings: through the embedded profile into sRGB, and by the arithmetic.
    convert(file(jpeg) + " -profile " + icc + "srgb.icc -strip png24:" + file(press + "-managed.png"));
    convert(file(jpeg) + " +profile '*' -colorspace sRGB -strip png24:" + file(press + "-unmanaged.png"));
    cases.push_back({jpeg, rgb(press + "-managed.png")});
    // The profile matters: ignoring it is far off.
    ASSERT_GT(distance(rgb(press + "-unmanaged.png"), cases.back().reference).percent, 5.0)
        << press << ": the fixture shows no fault";
  }
  convert(file("default_cmyk.jpg") + " +profile '*' jpeg:" + file("bare.jpg"));
  convert(file("bare.jpg") + " -colorspace sRGB -strip png24:" + file("bare.png"));
  cases.push_back({"bare.jpg", rgb("bare.png")});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto image = decode_image_file(file(c.file));
    ASSERT_TRUE(image.has_value()) << image.error().message;
    EXPECT_EQ(image->layout, PixelLayout::Rgb8);
    const Distance d = distance(rgb_of(*image), c.reference);
    RecordProperty(c.file + "_percent", std::to_string(d.percent));
    RecordProperty(c.file + "_psnr_db", std::to_string(d.psnr));
    EXPECT_LT(d.percent, 1.0) << "PSNR " << d.psnr << " dB";
  }
}

// A PNG whose iCCP holds bytes that are no ICC profile decodes as if it had none.
TEST_F(ColorProfileTest, UnparsableProfileIsIgnored) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto add = [&png](const char* type, const Bytes& data) {
    const auto chunk = png_chunk(type, data);
    png.insert(png.end(), chunk.begin(), chunk.end());
  };
  const auto deflate = [](const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress(out.data(), &size, raw.data(), uLong(raw.size()));
    out.resize(size);
    return out;
  };
  add("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
  Bytes iccp = {'x', 0, 0};
  const auto garbage = deflate(Bytes(200, 0x42));
  iccp.insert(iccp.end(), garbage.begin(), garbage.end());
  add("iCCP", iccp);
  add("IDAT", deflate({0, 10, 20, 30}));
  add("IEND", {});
  write_bytes(tree / "bad-profile.png", png);
  auto image = decode_image_file(file("bad-profile.png"));
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->layout, PixelLayout::Rgb8);
  EXPECT_EQ(image->bytes, (Bytes{10, 20, 30}));
}

}  // namespace
}  // namespace marvokel::images
