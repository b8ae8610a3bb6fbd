#include <png.h>

#include <cstring>
#include <string>

#include "app/render/images/ImageCodec.h"

namespace marvokel::images {

namespace {

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<std::uint8_t>* out = nullptr;
  char message[256] = {};
  ~PngWriter() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void on_error(png_structp png, png_const_charp text) {
  auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
  std::snprintf(writer->message, sizeof writer->message, "%s", text);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t length) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  writer->out->insert(writer->out->end(), data, data + length);
}

void on_flush(png_structp) {}

bool write_png(PngWriter& w, std::uint32_t width, std::uint32_t height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &w, on_write, on_flush);
  png_set_user_limits(w.png, 0x7fffffff, 0x7fffffff);
  png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Only the sRGB chunk: png_set_sRGB (not _gAMA_and_cHRM) adds nothing else.
  png_set_sRGB(w.png, w.info, PNG_sRGB_INTENT_RELATIVE);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP | PNG_FILTER_AVG | PNG_FILTER_PAETH);
  png_set_compression_level(w.png, 1);
  png_write_info(w.png, w.info);
  png_write_image(w.png, rows);
  png_write_end(w.png, nullptr);
  return true;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_png(std::uint32_t width, std::uint32_t height,
                                                                 std::span<const std::uint8_t> rgba) {
  if (width == 0) return std::unexpected("Zero width not allowed");
  if (height == 0) return std::unexpected("Zero height not allowed");
  const std::size_t expected = std::size_t(width) * height * 4;
  if (rgba.size() != expected) {
    return std::unexpected("wrong data size, expected " + std::to_string(expected) + " got " +
                           std::to_string(rgba.size()));
  }
  std::vector<std::uint8_t> out;
  PngWriter w;
  w.out = &out;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, on_error, on_warning);
  if (!w.png) return std::unexpected("out of memory");
  w.info = png_create_info_struct(w.png);
  if (!w.info) return std::unexpected("out of memory");
  std::vector<png_bytep> rows(height);
  for (std::uint32_t y = 0; y < height; ++y) {
    rows[y] = const_cast<png_bytep>(rgba.data() + std::size_t(y) * width * 4);
  }
  if (!write_png(w, width, height, rows.data())) return std::unexpected(std::string(w.message));
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(const DecodedImage& image) {
  if (image.layout != PixelLayout::Rgba8) {
    return std::unexpected(std::string("only Rgba8 images are encoded, not ") + layout_name(image.layout));
  }
  return encode_png(image.width, image.height, image.bytes);
}

}  // namespace marvokel::images
