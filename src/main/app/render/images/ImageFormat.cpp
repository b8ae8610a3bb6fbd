#include "app/render/images/ImageFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "common/text/Utf8.h"

namespace marvokel::images {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  return std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::optional<ImageFormat> format_from_signature(std::span<const std::uint8_t> b) {
  using namespace std::string_view_literals;
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
  if (starts_with(b, "\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
  if (starts_with(b, "GIF89a"sv) || starts_with(b, "GIF87a"sv)) return ImageFormat::Gif;
  if (starts_with(b, "RIFF"sv) && starts_with(b, "WEBP"sv, 8)) return ImageFormat::WebP;
  if (starts_with(b, "MM\x00\x2a"sv) || starts_with(b, "II\x2a\x00"sv)) return ImageFormat::Tiff;
  if (starts_with(b, "DDS "sv)) return ImageFormat::Dds;
  if (starts_with(b, "BM"sv)) return ImageFormat::Bmp;
  if (starts_with(b, "\x00\x00\x01\x00"sv)) return ImageFormat::Ico;
  if (starts_with(b, "#?RADIANCE"sv)) return ImageFormat::Hdr;
  if (starts_with(b, "\x00\x00"sv) && starts_with(b, "ftypavif"sv, 4)) return ImageFormat::Avif;
  if (starts_with(b, "\x76\x2f\x31\x01"sv)) return ImageFormat::OpenExr;
  if (starts_with(b, "qoif"sv)) return ImageFormat::Qoi;
  if (b.size() >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '7') return ImageFormat::Pnm;
  if (starts_with(b, "farbfeld"sv)) return ImageFormat::Farbfeld;
  return std::nullopt;
}

std::optional<ImageFormat> format_from_extension(std::string_view extension) {
  if (!text::is_valid_utf8(extension)) return std::nullopt;
  std::string lower(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  static constexpr std::array<std::pair<std::string_view, ImageFormat>, 23> table{{
      {"png", ImageFormat::Png},      {"apng", ImageFormat::Png},       {"jpg", ImageFormat::Jpeg},
      {"jpeg", ImageFormat::Jpeg},    {"jfif", ImageFormat::Jpeg},      {"gif", ImageFormat::Gif},
      {"webp", ImageFormat::WebP},    {"tif", ImageFormat::Tiff},       {"tiff", ImageFormat::Tiff},
      {"dds", ImageFormat::Dds},      {"bmp", ImageFormat::Bmp},        {"ico", ImageFormat::Ico},
      {"hdr", ImageFormat::Hdr},      {"avif", ImageFormat::Avif},      {"exr", ImageFormat::OpenExr},
      {"qoi", ImageFormat::Qoi},      {"pbm", ImageFormat::Pnm},        {"pam", ImageFormat::Pnm},
      {"ppm", ImageFormat::Pnm},      {"pgm", ImageFormat::Pnm},        {"pnm", ImageFormat::Pnm},
      {"ff", ImageFormat::Farbfeld},  {"tga", ImageFormat::Tga},
  }};
  for (const auto& [ext, format] : table) {
    if (ext == lower) return format;
  }
  return std::nullopt;
}

const char* format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return "Png";
    case ImageFormat::Jpeg: return "Jpeg";
    case ImageFormat::Gif: return "Gif";
    case ImageFormat::WebP: return "WebP";
    case ImageFormat::Tiff: return "Tiff";
    case ImageFormat::Dds: return "Dds";
    case ImageFormat::Bmp: return "Bmp";
    case ImageFormat::Ico: return "Ico";
    case ImageFormat::Hdr: return "Hdr";
    case ImageFormat::Avif: return "Avif";
    case ImageFormat::OpenExr: return "OpenExr";
    case ImageFormat::Qoi: return "Qoi";
    case ImageFormat::Pnm: return "Pnm";
    case ImageFormat::Farbfeld: return "Farbfeld";
    case ImageFormat::Tga: return "Tga";
  }
  return "?";
}

bool has_decoder(ImageFormat format) { return format != ImageFormat::Avif; }

}  // namespace marvokel::images
