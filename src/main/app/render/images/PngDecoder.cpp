#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <string>

#include "app/render/images/FormatDecoder.h"

namespace marvokel::images {

namespace {

// libpng reports errors by longjmp; nothing with a destructor may live in a
// frame between the setjmp and the failing call.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  char message[256] = {};

  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void on_error(png_structp png, png_const_charp text) {
  auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
  std::snprintf(reader->message, sizeof reader->message, "%s", text);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  if (reader->data.size() - reader->pos < length) png_error(png, "unexpected end of file");
  std::memcpy(out, reader->data.data() + reader->pos, length);
  reader->pos += length;
}

// Reads the header and sets up the expansions; false on error.
bool read_header(PngReader& r) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_set_read_fn(r.png, &r, on_read);
  // Width and height are limited by the pixel budget only.
  png_set_user_limits(r.png, 0x7fffffff, 0x7fffffff);
  png_read_info(r.png, r.info);
  const int color_type = png_get_color_type(r.png, r.info);
  const int depth = png_get_bit_depth(r.png, r.info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if ((color_type & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
  if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(r.png);
  png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  return true;
}

bool read_rows(PngReader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_image(r.png, rows);
  return true;
}

class PngDecoder final : public FormatDecoder {
 public:
  PngReader reader;

  std::optional<std::vector<std::uint8_t>> icc_profile() override {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(reader.png, reader.info, &name, &compression, &profile, &length) != PNG_INFO_iCCP || !profile) {
      return std::nullopt;
    }
    return std::vector<std::uint8_t>(profile, profile + length);
  }

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    // 0 would mean no limit to libpng.
    png_set_chunk_malloc_max(reader.png, std::max<std::size_t>(limit(), 1));
    const std::size_t stride = std::size_t(width) * bytes_per_pixel(layout);
    if (auto fits = reserve(std::size_t(height) * sizeof(png_bytep)); !fits) return fits;
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = out.data() + y * stride;
    if (!read_rows(reader, rows.data())) return std::unexpected(ImageDecodeError::rejected(reader.message));
    return {};
  }
};

}  // namespace

DecoderResult make_png_decoder(std::span<const std::uint8_t> bytes) {
  auto decoder = std::make_unique<PngDecoder>();
  PngReader& r = decoder->reader;
  r.data = bytes;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, on_error, on_warning);
  if (!r.png) return std::unexpected(ImageDecodeError::memory_limit());
  r.info = png_create_info_struct(r.png);
  if (!r.info) return std::unexpected(ImageDecodeError::memory_limit());
  if (!read_header(r)) return std::unexpected(ImageDecodeError::rejected(r.message));
  const int channels = png_get_channels(r.png, r.info);
  const int depth = png_get_bit_depth(r.png, r.info);
  const bool wide = depth == 16;
  static constexpr PixelLayout narrow_layouts[] = {PixelLayout::Gray8, PixelLayout::GrayAlpha8, PixelLayout::Rgb8,
                                                   PixelLayout::Rgba8};
  static constexpr PixelLayout wide_layouts[] = {PixelLayout::Gray16, PixelLayout::GrayAlpha16, PixelLayout::Rgb16,
                                                 PixelLayout::Rgba16};
  if (channels < 1 || channels > 4 || (depth != 8 && depth != 16)) {
    return std::unexpected(ImageDecodeError::rejected("unsupported PNG pixel format"));
  }
  decoder->layout = wide ? wide_layouts[channels - 1] : narrow_layouts[channels - 1];
  decoder->width = png_get_image_width(r.png, r.info);
  decoder->height = png_get_image_height(r.png, r.info);
  return decoder;
}

}  // namespace marvokel::images
