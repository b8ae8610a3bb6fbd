#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include "app/render/images/ColorProfile.h"
#include "app/render/images/FormatDecoder.h"

namespace marvokel::images {

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

void on_error_exit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void on_message(j_common_ptr) {}

// jpeg_* calls that may fail; each returns false after a longjmp.
bool read_header(jpeg_decompress_struct& info, JpegError& error, std::span<const std::uint8_t> bytes) {
  if (setjmp(error.jump)) return false;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    info.out_color_space = JCS_CMYK;
  } else if (info.num_components == 1) {
    info.out_color_space = JCS_GRAYSCALE;
  } else {
    info.out_color_space = JCS_RGB;
  }
  return true;
}

bool read_icc(jpeg_decompress_struct& info, JpegError& error, JOCTET** data, unsigned int* length) {
  if (setjmp(error.jump)) return false;
  return jpeg_read_icc_profile(&info, data, length) != 0;
}

bool start(jpeg_decompress_struct& info, JpegError& error, long limit) {
  if (setjmp(error.jump)) return false;
  info.mem->max_memory_to_use = limit;
  jpeg_start_decompress(&info);
  return true;
}

bool read_lines(jpeg_decompress_struct& info, JpegError& error, std::uint8_t* out, std::size_t stride) {
  if (setjmp(error.jump)) return false;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out + std::size_t(info.output_scanline) * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

class JpegDecoder final : public FormatDecoder {
 public:
  jpeg_decompress_struct info{};
  JpegError error;
  bool created = false;

  ~JpegDecoder() override {
    if (created) jpeg_destroy_decompress(&info);
  }

  std::optional<std::vector<std::uint8_t>> icc_profile() override {
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (!read_icc(info, error, &data, &length) || !data) return std::nullopt;
    std::vector<std::uint8_t> profile(data, data + length);
    std::free(data);
    return profile;
  }

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    const long limit = static_cast<long>(std::min<std::size_t>(this->limit(), LONG_MAX));
    if (!start(info, error, limit)) return std::unexpected(ImageDecodeError::rejected(error.message));
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (!cmyk) {
      if (!read_lines(info, error, out.data(), std::size_t(width) * bytes_per_pixel(layout))) {
        return std::unexpected(ImageDecodeError::rejected(error.message));
      }
      return {};
    }
    // CMYK comes out as four samples a pixel; turn each row into RGB.
    if (auto fits = reserve(std::size_t(width) * 4); !fits) return fits;
    std::vector<std::uint8_t> row(std::size_t(width) * 4);
    // Adobe files store CMYK inverted.
    const bool inverted = info.saw_Adobe_marker;
    // Ink means nothing without the press it was separated for: the
    // embedded profile says what colour it makes. Without one, the plain
    // arithmetic of ink on white.
    std::unique_ptr<CmykToSrgb> managed;
    if (auto icc = icc_profile()) {
      if (auto profile = IccProfile::parse(*icc)) managed = CmykToSrgb::create(*profile, inverted);
    }
    while (info.output_scanline < info.output_height) {
      const std::size_t y = info.output_scanline;
      if (!read_cmyk_row(row.data())) return std::unexpected(ImageDecodeError::rejected(error.message));
      std::uint8_t* dst = out.data() + y * width * 3;
      if (managed) {
        managed->convert(row.data(), dst, width);
        continue;
      }
      for (std::uint32_t x = 0; x < width; ++x) {
        int c = row[x * 4], m = row[x * 4 + 1], yy = row[x * 4 + 2], k = row[x * 4 + 3];
        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        dst[x * 3] = std::uint8_t((c * k + 127) / 255);
        dst[x * 3 + 1] = std::uint8_t((m * k + 127) / 255);
        dst[x * 3 + 2] = std::uint8_t((yy * k + 127) / 255);
      }
    }
    return finish() ? std::expected<void, ImageDecodeError>{}
                    : std::unexpected(ImageDecodeError::rejected(error.message));
  }

 private:
  bool read_cmyk_row(std::uint8_t* row) {
    if (setjmp(error.jump)) return false;
    JSAMPROW ptr = row;
    jpeg_read_scanlines(&info, &ptr, 1);
    return true;
  }
  bool finish() {
    if (setjmp(error.jump)) return false;
    jpeg_finish_decompress(&info);
    return true;
  }
};

}  // namespace

DecoderResult make_jpeg_decoder(std::span<const std::uint8_t> bytes) {
  auto decoder = std::make_unique<JpegDecoder>();
  decoder->info.err = jpeg_std_error(&decoder->error.manager);
  decoder->error.manager.error_exit = on_error_exit;
  decoder->error.manager.output_message = on_message;
  if (setjmp(decoder->error.jump)) return std::unexpected(ImageDecodeError::rejected(decoder->error.message));
  jpeg_create_decompress(&decoder->info);
  decoder->created = true;
  if (!read_header(decoder->info, decoder->error, bytes)) {
    return std::unexpected(ImageDecodeError::rejected(decoder->error.message));
  }
  decoder->width = decoder->info.image_width;
  decoder->height = decoder->info.image_height;
  decoder->layout = decoder->info.out_color_space == JCS_GRAYSCALE ? PixelLayout::Gray8 : PixelLayout::Rgb8;
  return decoder;
}

}  // namespace marvokel::images
