#include <cctype>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "app/render/images/FormatDecoder.h"

// PBM, PGM, PPM (plain and raw) and PAM.
namespace marvokel::images {

namespace {

struct Cursor {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;

  void skip_space_and_comments() {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (std::isspace(bytes[pos])) {
        ++pos;
      } else {
        break;
      }
    }
  }
  std::optional<std::uint32_t> number() {
    skip_space_and_comments();
    const char* begin = reinterpret_cast<const char*>(bytes.data()) + pos;
    const char* end = reinterpret_cast<const char*>(bytes.data()) + bytes.size();
    std::uint32_t value = 0;
    auto [next, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || next == begin) return std::nullopt;
    pos += std::size_t(next - begin);
    return value;
  }
  std::string_view line() {
    const std::size_t start = pos;
    while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()) + start, pos - start);
    if (pos < bytes.size()) ++pos;
    return text;
  }
};

class PnmDecoder final : public FormatDecoder {
 public:
  Cursor cursor;
  char kind = '6';
  std::uint32_t maxval = 255;
  std::uint32_t depth = 3;

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    const std::size_t samples = std::size_t(width) * height * depth;
    const bool wide = sample_size(layout) == 2;
    const std::uint32_t full = wide ? 65535 : 255;
    auto store = [&](std::size_t i, std::uint32_t v) {
      if (v > maxval) v = maxval;
      const std::uint32_t scaled = maxval == full ? v : (v * full + maxval / 2) / maxval;
      if (wide) {
        const std::uint16_t s = std::uint16_t(scaled);
        std::memcpy(out.data() + i * 2, &s, 2);
      } else {
        out[i] = std::uint8_t(scaled);
      }
    };
    const auto short_data = [] { return std::unexpected(ImageDecodeError::rejected("PNM data ends early")); };
    if (kind == '1' || kind == '2' || kind == '3') {
      for (std::size_t i = 0; i < samples; ++i) {
        std::optional<std::uint32_t> v;
        if (kind == '1') {
          cursor.skip_space_and_comments();
          if (cursor.pos >= cursor.bytes.size()) return short_data();
          const std::uint8_t c = cursor.bytes[cursor.pos++];
          if (c != '0' && c != '1') return std::unexpected(ImageDecodeError::rejected("invalid PBM sample"));
          v = c == '1' ? 0u : 1u;  // 1 is black
        } else {
          v = cursor.number();
        }
        if (!v) return short_data();
        store(i, *v);
      }
      return {};
    }
    if (kind == '4') {
      const std::size_t row_bytes = (std::size_t(width) + 7) / 8;
      if (cursor.bytes.size() - cursor.pos < row_bytes * height) return short_data();
      const std::uint8_t* src = cursor.bytes.data() + cursor.pos;
      for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
          const bool black = (src[y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
          store(std::size_t(y) * width + x, black ? 0 : 1);
        }
      }
      return {};
    }
    const std::size_t bytes_per_sample = maxval > 255 ? 2 : 1;
    if (cursor.bytes.size() - cursor.pos < samples * bytes_per_sample) return short_data();
    const std::uint8_t* src = cursor.bytes.data() + cursor.pos;
    for (std::size_t i = 0; i < samples; ++i) {
      store(i, bytes_per_sample == 2 ? std::uint32_t(src[2 * i] << 8 | src[2 * i + 1]) : src[i]);
    }
    return {};
  }
};

std::expected<void, ImageDecodeError> read_pam_header(PnmDecoder& d) {
  std::optional<std::uint32_t> width, height, depth, maxval;
  std::string tupltype;
  d.cursor.line();  // "P7"
  while (d.cursor.pos < d.cursor.bytes.size()) {
    std::string_view line = d.cursor.line();
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line == "ENDHDR") {
      if (!width || !height || !depth || !maxval) break;
      d.width = *width;
      d.height = *height;
      d.depth = *depth;
      d.maxval = *maxval;
      return {};
    }
    const auto space = line.find_first_of(" \t");
    const std::string_view key = line.substr(0, space);
    std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
    std::uint32_t number = 0;
    const bool numeric = std::from_chars(value.data(), value.data() + value.size(), number).ec == std::errc();
    if (key == "WIDTH" && numeric) width = number;
    else if (key == "HEIGHT" && numeric) height = number;
    else if (key == "DEPTH" && numeric) depth = number;
    else if (key == "MAXVAL" && numeric) maxval = number;
    else if (key == "TUPLTYPE") tupltype = std::string(value);
    else return std::unexpected(ImageDecodeError::rejected("invalid PAM header line"));
  }
  return std::unexpected(ImageDecodeError::rejected("incomplete PAM header"));
}

}  // namespace

DecoderResult make_pnm_decoder(std::span<const std::uint8_t> bytes) {
  auto decoder = std::make_unique<PnmDecoder>();
  decoder->cursor.bytes = bytes;
  decoder->kind = char(bytes[1]);
  const char kind = decoder->kind;
  if (kind == '7') {
    if (auto header = read_pam_header(*decoder); !header) return std::unexpected(header.error());
  } else {
    decoder->cursor.pos = 2;
    const auto w = decoder->cursor.number();
    const auto h = decoder->cursor.number();
    if (!w || !h) return std::unexpected(ImageDecodeError::rejected("invalid PNM header"));
    decoder->width = *w;
    decoder->height = *h;
    const bool bitmap = kind == '1' || kind == '4';
    if (bitmap) {
      decoder->maxval = 1;
    } else {
      const auto m = decoder->cursor.number();
      if (!m) return std::unexpected(ImageDecodeError::rejected("invalid PNM header"));
      decoder->maxval = *m;
    }
    decoder->depth = kind == '3' || kind == '6' ? 3 : 1;
    // One white-space character separates the header from raw samples.
    if (kind >= '4') {
      if (decoder->cursor.pos >= bytes.size()) return std::unexpected(ImageDecodeError::rejected("PNM data missing"));
      ++decoder->cursor.pos;
    }
  }
  if (decoder->maxval == 0 || decoder->maxval > 65535 || decoder->depth == 0 || decoder->depth > 4) {
    return std::unexpected(ImageDecodeError::rejected("unsupported PNM sample range or depth"));
  }
  const bool wide = decoder->maxval > 255;
  static constexpr PixelLayout narrow[] = {PixelLayout::Gray8, PixelLayout::GrayAlpha8, PixelLayout::Rgb8,
                                           PixelLayout::Rgba8};
  static constexpr PixelLayout wide_layouts[] = {PixelLayout::Gray16, PixelLayout::GrayAlpha16, PixelLayout::Rgb16,
                                                 PixelLayout::Rgba16};
  decoder->layout = wide ? wide_layouts[decoder->depth - 1] : narrow[decoder->depth - 1];
  return decoder;
}

}  // namespace marvokel::images
