#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "app/render/images/ImageCodec.h"

namespace marvokel::images {

namespace {

struct JpegWriter {
  jpeg_compress_struct info{};
  jpeg_error_mgr manager{};
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool created = false;
  ~JpegWriter() {
    if (created) jpeg_destroy_compress(&info);
    std::free(buffer);
  }
};

void on_error_exit(j_common_ptr info) {
  auto* writer = static_cast<JpegWriter*>(info->client_data);
  (*info->err->format_message)(info, writer->message);
  std::longjmp(writer->jump, 1);
}

bool write_jpeg(JpegWriter& w, std::uint32_t width, std::uint32_t height, const std::uint8_t* rgb, int quality) {
  if (setjmp(w.jump)) return false;
  jpeg_create_compress(&w.info);
  w.created = true;
  jpeg_mem_dest(&w.info, &w.buffer, &w.size);
  w.info.image_width = width;
  w.info.image_height = height;
  w.info.input_components = 3;
  w.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&w.info);
  jpeg_set_quality(&w.info, quality, TRUE);
  jpeg_start_compress(&w.info, TRUE);
  while (w.info.next_scanline < w.info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + std::size_t(w.info.next_scanline) * width * 3);
    jpeg_write_scanlines(&w.info, &row, 1);
  }
  jpeg_finish_compress(&w.info);
  return true;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_jpeg(std::uint32_t width, std::uint32_t height,
                                                                  std::span<const std::uint8_t> rgb, int quality) {
  if (width == 0 || height == 0) return std::unexpected("Zero-sized images cannot be encoded as JPEG");
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
    return std::unexpected("The image is too large for JPEG");
  }
  const std::size_t expected = std::size_t(width) * height * 3;
  if (rgb.size() != expected) {
    return std::unexpected("wrong data size, expected " + std::to_string(expected) + " got " +
                           std::to_string(rgb.size()));
  }
  JpegWriter w;
  w.info.err = jpeg_std_error(&w.manager);
  w.manager.error_exit = on_error_exit;
  w.info.client_data = &w;
  if (!write_jpeg(w, width, height, rgb.data(), std::clamp(quality, 1, 100))) {
    return std::unexpected(std::string(w.message));
  }
  return std::vector<std::uint8_t>(w.buffer, w.buffer + w.size);
}

}  // namespace marvokel::images
