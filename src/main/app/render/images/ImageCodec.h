#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/images/DecodedImage.h"
#include "app/render/images/ImageDecodeError.h"
#include "app/render/images/ImageInput.h"

// Decoding of image files and bytes into DecodedImage, with the embedded
// colour profile applied, and encoding of RGBA images as PNG and JPEG.
namespace marvokel::images {

using DecodeResult = std::expected<DecodedImage, ImageDecodeError>;

// With `expand_rgb`, an 8-bit RGB PNG comes back as Rgba8, widened in place.
DecodeResult decode_image(ImageInput input, bool expand_rgb);
DecodeResult decode_image_file(const std::string& path);
// The format comes from the signature alone; never widened.
DecodeResult decode_image_memory(std::span<const std::uint8_t> bytes);
// An image source is a data URL only when it starts with "data:" and holds
// "base64,"; anything else is a file path, even one with "base64," in a folder name.
bool is_data_url(std::string_view source);
// A data URL or a file path; none on any failure.
std::optional<DecodedImage> decode_data_url(std::string_view source);
// The bytes a data URL carries; none for anything else or broken base64.
std::optional<std::vector<std::uint8_t>> data_url_bytes(std::string_view source);

// As decode_image and decode_data_url, then turned upright as the EXIF
// orientation says, the way image viewers show a photo: for the pictures a
// user gives the editors.
DecodeResult decode_image_upright(ImageInput input, bool expand_rgb);
std::optional<DecodedImage> decode_data_url_upright(std::string_view source);

// Straight RGBA8, width × height × 4 bytes. Errors are the encoder's text.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                                                 std::span<const std::uint8_t> rgba);
// A DecodedImage must be Rgba8 for this.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(const DecodedImage& image);
// RGB8, width × height × 3 bytes, at a quality of 1..100.
std::expected<std::vector<std::uint8_t>, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                                                  std::span<const std::uint8_t> rgb, int quality);

}  // namespace marvokel::images
