#pragma once

#include <lcms2.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/render/images/DecodedImage.h"

// Small image files for the decoder tests: a known RGB pattern written as
// PPM and turned into other formats by ImageMagick, or bytes built by hand.
namespace marvokel::test::images {

using Bytes = std::vector<std::uint8_t>;

// w × h RGB pixels, every pixel different.
Bytes rgb_pattern(std::uint32_t w, std::uint32_t h);
Bytes ppm_bytes(std::uint32_t w, std::uint32_t h, const Bytes& rgb);
Bytes read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
// Runs ImageMagick's convert with `args` (a shell fragment); fails the test on error.
void convert(const std::string& args);
// A PNG chunk with its length and CRC.
Bytes png_chunk(const char type[4], const Bytes& data);
std::vector<std::string> png_chunk_types(const Bytes& png);
// The RGB of every pixel after the normalised conversion.
Bytes rgb_of(const marvokel::images::DecodedImage& image);
// An ICC profile with sRGB primaries and white but linear light: a stored
// grey v means the sRGB value of v read as linear (128 shows as about 188).
Bytes linear_rgb_profile();
// The profile's ICC bytes; the profile is closed.
Bytes save_profile(cmsHPROFILE profile);

}  // namespace marvokel::test::images
