#include "app/render/images/DecodedImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace marvokel::images {

std::size_t channel_count(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Gray8:
    case PixelLayout::Gray16: return 1;
    case PixelLayout::GrayAlpha8:
    case PixelLayout::GrayAlpha16: return 2;
    case PixelLayout::Rgb8:
    case PixelLayout::Rgb16:
    case PixelLayout::RgbF32: return 3;
    case PixelLayout::Rgba8:
    case PixelLayout::Rgba16:
    case PixelLayout::RgbaF32: return 4;
  }
  return 4;
}

std::size_t sample_size(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Gray8:
    case PixelLayout::GrayAlpha8:
    case PixelLayout::Rgb8:
    case PixelLayout::Rgba8: return 1;
    case PixelLayout::Gray16:
    case PixelLayout::GrayAlpha16:
    case PixelLayout::Rgb16:
    case PixelLayout::Rgba16: return 2;
    case PixelLayout::RgbF32:
    case PixelLayout::RgbaF32: return 4;
  }
  return 1;
}

std::size_t bytes_per_pixel(PixelLayout layout) { return channel_count(layout) * sample_size(layout); }

bool has_alpha(PixelLayout layout) { return channel_count(layout) == 2 || channel_count(layout) == 4; }

bool is_gray(PixelLayout layout) { return channel_count(layout) <= 2; }

const char* layout_name(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Gray8: return "Gray8";
    case PixelLayout::GrayAlpha8: return "GrayAlpha8";
    case PixelLayout::Rgb8: return "Rgb8";
    case PixelLayout::Rgba8: return "Rgba8";
    case PixelLayout::Gray16: return "Gray16";
    case PixelLayout::GrayAlpha16: return "GrayAlpha16";
    case PixelLayout::Rgb16: return "Rgb16";
    case PixelLayout::Rgba16: return "Rgba16";
    case PixelLayout::RgbF32: return "RgbF32";
    case PixelLayout::RgbaF32: return "RgbaF32";
  }
  return "?";
}

std::optional<std::size_t> DecodedImage::byte_size(std::uint32_t width, std::uint32_t height, PixelLayout layout) {
  const auto bpp = bytes_per_pixel(layout);
  const unsigned __int128 total = static_cast<unsigned __int128>(width) * height * bpp;
  if (total > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  return static_cast<std::size_t>(total);
}

namespace {

// One sample as a value in 0..1 scaled to `max` (255 or 65535).
template <typename Out>
Out sample_at(const DecodedImage& image, std::size_t index, std::uint32_t max) {
  const auto* bytes = image.bytes.data();
  switch (sample_size(image.layout)) {
    case 1: {
      const std::uint32_t v = bytes[index];
      return static_cast<Out>(max == 255 ? v : v * 257);
    }
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, bytes + index * 2, 2);
      return static_cast<Out>(max == 65535 ? v : (std::uint32_t(v) + 128) / 257);
    }
    default: {
      float v;
      std::memcpy(&v, bytes + index * 4, 4);
      // NaN reads as 0.
      const double clamped = std::isnan(v) ? 0.0 : std::clamp(double(v), 0.0, 1.0);
      return static_cast<Out>(std::round(clamped * max));
    }
  }
}

template <typename Out>
std::optional<std::vector<Out>> to_rgba(const DecodedImage& image, std::uint32_t max) {
  const std::size_t n = image.pixel_count();
  std::vector<Out> out;
  try {
    out.resize(n * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  const std::size_t channels = channel_count(image.layout);
  const bool gray = is_gray(image.layout);
  const bool alpha = has_alpha(image.layout);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t base = i * channels;
    Out* px = out.data() + i * 4;
    if (gray) {
      px[0] = px[1] = px[2] = sample_at<Out>(image, base, max);
    } else {
      px[0] = sample_at<Out>(image, base, max);
      px[1] = sample_at<Out>(image, base + 1, max);
      px[2] = sample_at<Out>(image, base + 2, max);
    }
    px[3] = alpha ? sample_at<Out>(image, base + channels - 1, max) : static_cast<Out>(max);
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> to_rgba8(const DecodedImage& image) {
  if (image.layout == PixelLayout::Rgba8) {
    try {
      return image.bytes;
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }
  return to_rgba<std::uint8_t>(image, 255);
}

std::optional<std::vector<std::uint16_t>> to_rgba16(const DecodedImage& image) {
  return to_rgba<std::uint16_t>(image, 65535);
}

DecodedImage rgba8_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
  return DecodedImage{width, height, PixelLayout::Rgba8, std::move(rgba)};
}

}  // namespace marvokel::images
