#include "app/render/images/ImageCodec.h"

#include <new>

#include "app/render/images/ColorProfile.h"
#include "app/render/images/ExifOrientation.h"
#include "app/render/images/FormatDecoder.h"
#include "common/encoding/Base64.h"

namespace marvokel::images {

namespace {

std::expected<ImageFormat, ImageDecodeError> resolve_format(const ImageInput& input) {
  std::optional<ImageFormat> format = input.format();
  if (!format) {
    if (!input.extension()) {
      return std::unexpected(
          ImageDecodeError{ImageDecodeError::Kind::UndeterminedFormat, "The image format could not be determined"});
    }
    format = format_from_extension(*input.extension());
    if (!format) {
      return std::unexpected(
          ImageDecodeError{ImageDecodeError::Kind::UnmappedExtension,
                           "The file extension " + *input.extension() + " was not recognized as an image format"});
    }
  }
  if (!has_decoder(*format)) {
    return std::unexpected(ImageDecodeError{ImageDecodeError::Kind::UnsupportedFormat,
                                            std::string("The image format ") + format_name(*format) +
                                                " is not supported"});
  }
  return *format;
}

std::expected<std::vector<std::uint8_t>, ImageDecodeError> allocate(std::size_t bytes) {
  try {
    return std::vector<std::uint8_t>(bytes);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ImageDecodeError::memory_limit());
  }
}

}  // namespace

DecodeResult decode_image(ImageInput input, bool expand_rgb) {
  auto format = resolve_format(input);
  if (!format) return std::unexpected(format.error());
  auto created = create_decoder(*format, input.bytes());
  if (!created) return std::unexpected(created.error());
  FormatDecoder& decoder = **created;

  const std::size_t budget = input.budget();
  const auto total = DecodedImage::byte_size(decoder.width, decoder.height, decoder.layout);
  if (!total || *total > budget) return std::unexpected(ImageDecodeError::memory_limit());
  std::size_t remaining = budget - *total;

  const bool widen = expand_rgb && *format == ImageFormat::Png && decoder.layout == PixelLayout::Rgb8 &&
                     *total / 3 <= remaining;
  if (widen) remaining -= *total / 3;
  decoder.set_limit(remaining);

  std::unique_ptr<IccProfile> profile;
  if (auto icc = decoder.icc_profile()) profile = IccProfile::parse(*icc);

  DecodedImage image{decoder.width, decoder.height, decoder.layout, {}};
  if (widen) {
    // The decoder writes RGB into the front of an RGBA-sized buffer, which is
    // then spread out from the last pixel backwards.
    const std::size_t n = *total / 3;
    auto buffer = allocate(n * 4);
    if (!buffer) return std::unexpected(buffer.error());
    if (auto read = decoder.read_pixels(std::span(*buffer).first(*total)); !read) return std::unexpected(read.error());
    std::uint8_t* p = buffer->data();
    for (std::size_t i = n; i-- > 0;) {
      const std::uint8_t r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
      p[4 * i] = r;
      p[4 * i + 1] = g;
      p[4 * i + 2] = b;
      p[4 * i + 3] = 255;
    }
    image.layout = PixelLayout::Rgba8;
    image.bytes = std::move(*buffer);
  } else {
    auto buffer = allocate(*total);
    if (!buffer) return std::unexpected(buffer.error());
    if (auto read = decoder.read_pixels(*buffer); !read) return std::unexpected(read.error());
    image.bytes = std::move(*buffer);
  }
  if (profile) return convert_to_srgb(std::move(image), *profile);
  return image;
}

DecodeResult decode_image_file(const std::string& path) {
  auto input = ImageInput::open_path(path);
  if (!input) return std::unexpected(input.error());
  return decode_image(std::move(*input), false);
}

DecodeResult decode_image_memory(std::span<const std::uint8_t> bytes) {
  return decode_image(ImageInput::from_memory(bytes), false);
}

namespace {
constexpr std::string_view kBase64Marker = "base64,";
}

bool is_data_url(std::string_view source) {
  return source.starts_with("data:") && source.find(kBase64Marker) != std::string_view::npos;
}

namespace {

// A data URL's bytes or a file's, decoded by `decode`.
std::optional<DecodedImage> decode_source(std::string_view source, DecodeResult (*decode)(ImageInput)) {
  std::optional<std::vector<std::uint8_t>> bytes;  // a data URL's, alive through the decode
  std::optional<ImageInput> input;
  if (is_data_url(source)) {
    bytes = data_url_bytes(source);
    if (bytes) input = ImageInput::from_memory(*bytes);
  } else if (auto opened = ImageInput::open_path(std::string(source))) {
    input = std::move(*opened);
  }
  if (!input) return std::nullopt;
  auto image = decode(std::move(*input));
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> data_url_bytes(std::string_view source) {
  constexpr std::string_view marker = kBase64Marker;
  if (!is_data_url(source)) return std::nullopt;
  std::string_view payload = source.substr(source.find(marker) + marker.size());
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!payload.empty() && is_space(payload.front())) payload.remove_prefix(1);
  while (!payload.empty() && is_space(payload.back())) payload.remove_suffix(1);
  auto bytes = encoding::base64_decode(payload);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<DecodedImage> decode_data_url(std::string_view source) {
  return decode_source(source, [](ImageInput input) { return decode_image(std::move(input), false); });
}

DecodeResult decode_image_upright(ImageInput input, bool expand_rgb) {
  const int orientation = exif_orientation(input.bytes());
  auto image = decode_image(std::move(input), expand_rgb);
  if (image) orient(*image, orientation);
  return image;
}

std::optional<DecodedImage> decode_data_url_upright(std::string_view source) {
  return decode_source(source, [](ImageInput input) { return decode_image_upright(std::move(input), false); });
}

}  // namespace marvokel::images
