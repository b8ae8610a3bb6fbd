#include "ImageFixtures.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "support/CommandOutput.h"

namespace marvokel::test::images {

Bytes rgb_pattern(std::uint32_t w, std::uint32_t h) {
  Bytes rgb;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      rgb.push_back(std::uint8_t(x * 50 + 10));
      rgb.push_back(std::uint8_t(y * 70 + 20));
      rgb.push_back(std::uint8_t((x + y) * 30 + 5));
    }
  }
  return rgb;
}

Bytes ppm_bytes(std::uint32_t w, std::uint32_t h, const Bytes& rgb) {
  const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  Bytes out(header.begin(), header.end());
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void convert(const std::string& args) {
  const auto result = command_output("convert " + args + " 2>&1");
  ASSERT_EQ(result.status, 0) << "convert " << args << ": " << result.out;
}

Bytes png_chunk(const char type[4], const Bytes& data) {
  Bytes chunk;
  const auto n = std::uint32_t(data.size());
  for (int shift : {24, 16, 8, 0}) chunk.push_back(std::uint8_t(n >> shift));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  const auto crc = std::uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4)));
  for (int shift : {24, 16, 8, 0}) chunk.push_back(std::uint8_t(crc >> shift));
  return chunk;
}

std::vector<std::string> png_chunk_types(const Bytes& png) {
  std::vector<std::string> types;
  std::size_t pos = 8;
  while (pos + 8 <= png.size()) {
    const std::uint32_t n = std::uint32_t(png[pos]) << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
    types.emplace_back(reinterpret_cast<const char*>(png.data() + pos + 4), 4);
    pos += 12 + n;
  }
  return types;
}

Bytes rgb_of(const marvokel::images::DecodedImage& image) {
  auto rgba = marvokel::images::to_rgba8(image);
  Bytes rgb;
  if (!rgba) return rgb;
  for (std::size_t i = 0; i < rgba->size(); i += 4) rgb.insert(rgb.end(), rgba->begin() + long(i), rgba->begin() + long(i) + 3);
  return rgb;
}

Bytes linear_rgb_profile() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  Bytes bytes = save_profile(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(linear);
  return bytes;
}

Bytes save_profile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

}  // namespace marvokel::test::images
