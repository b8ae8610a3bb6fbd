#include <tiffio.h>

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include "app/render/images/FormatDecoder.h"
#include "app/render/images/ImageInput.h"

// TIFF through libtiff's RGBA reader: every TIFF comes out as Rgba8.
namespace marvokel::images {

namespace {

struct TiffSource {
  std::span<const std::uint8_t> bytes;
  toff_t pos = 0;
  char message[256] = {};
};

tmsize_t read_proc(thandle_t handle, void* out, tmsize_t size) {
  auto* s = static_cast<TiffSource*>(handle);
  if (size <= 0 || s->pos >= s->bytes.size()) return 0;
  const std::size_t n = std::min<std::size_t>(std::size_t(size), s->bytes.size() - s->pos);
  std::memcpy(out, s->bytes.data() + s->pos, n);
  s->pos += n;
  return tmsize_t(n);
}
tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(handle);
  toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->bytes.size();
  s->pos = base + offset;
  return s->pos;
}
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* s = static_cast<TiffSource*>(user);
  char text[200];
  std::vsnprintf(text, sizeof text, format, args);
  std::snprintf(s->message, sizeof s->message, "%s: %s", module ? module : "TIFF", text);
  return 1;
}
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

class TiffDecoder final : public FormatDecoder {
 public:
  TiffSource source;
  TIFF* tiff = nullptr;

  ~TiffDecoder() override {
    if (tiff) TIFFClose(tiff);
  }

  std::optional<std::vector<std::uint8_t>> icc_profile() override {
    std::uint32_t count = 0;
    void* data = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &count, &data) || !data || count == 0) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + count);
  }

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    static_assert(std::endian::native == std::endian::little, "TIFF ABGR words are RGBA bytes on little-endian");
    auto* raster = reinterpret_cast<std::uint32_t*>(out.data());
    if (!TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 0)) {
      return std::unexpected(ImageDecodeError::rejected(source.message[0] ? source.message : "invalid TIFF data"));
    }
    // libtiff hands out premultiplied colour; decoded images carry straight alpha.
    for (std::size_t i = 0; i < out.size(); i += 4) {
      const std::uint32_t a = out[i + 3];
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 3; ++c) out[i + c] = std::uint8_t(std::min<std::uint32_t>(255, (out[i + c] * 255 + a / 2) / a));
    }
    return {};
  }
};

}  // namespace

DecoderResult make_tiff_decoder(std::span<const std::uint8_t> bytes) {
  auto decoder = std::make_unique<TiffDecoder>();
  decoder->source.bytes = bytes;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kDecodeBudget));
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &decoder->source);
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, nullptr);
  decoder->tiff = TIFFClientOpenExt("memory", "rm", &decoder->source, read_proc, write_proc, seek_proc, close_proc,
                                    size_proc, map_proc, unmap_proc, options);
  TIFFOpenOptionsFree(options);
  if (!decoder->tiff) {
    return std::unexpected(
        ImageDecodeError::rejected(decoder->source.message[0] ? decoder->source.message : "invalid TIFF header"));
  }
  std::uint32_t w = 0, h = 0;
  TIFFGetField(decoder->tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(decoder->tiff, TIFFTAG_IMAGELENGTH, &h);
  decoder->width = w;
  decoder->height = h;
  decoder->layout = PixelLayout::Rgba8;
  return decoder;
}

}  // namespace marvokel::images
