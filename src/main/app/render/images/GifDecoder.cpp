#include <gif_lib.h>

#include <cstring>

#include <algorithm>
#include "app/render/images/FormatDecoder.h"

// GIF: the first frame, placed on the logical screen (transparent elsewhere).
namespace marvokel::images {

namespace {

struct GifSource {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

int read_bytes(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(std::size_t(std::max(length, 0)), source->bytes.size() - source->pos);
  std::memcpy(out, source->bytes.data() + source->pos, n);
  source->pos += n;
  return int(n);
}

std::string error_text(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "invalid GIF data";
}

class GifDecoder final : public FormatDecoder {
 public:
  GifSource source;
  GifFileType* gif = nullptr;

  ~GifDecoder() override {
    if (gif) DGifCloseFile(gif, nullptr);
  }

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    // giflib keeps every frame's indices; the file's size bounds what it needs.
    if (auto fits = reserve(std::size_t(gif->SWidth) * gif->SHeight); !fits) return fits;
    if (DGifSlurp(gif) != GIF_OK) return std::unexpected(ImageDecodeError::rejected(error_text(gif->Error)));
    if (gif->ImageCount < 1) return std::unexpected(ImageDecodeError::rejected("GIF file has no image"));
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* colors = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    if (!colors) return std::unexpected(ImageDecodeError::rejected("GIF image has no colour table"));
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, 0, &control);
    const GifImageDesc& desc = frame.ImageDesc;
    for (int y = 0; y < desc.Height; ++y) {
      const long sy = long(desc.Top) + y;
      if (sy < 0 || sy >= long(height)) continue;
      for (int x = 0; x < desc.Width; ++x) {
        const long sx = long(desc.Left) + x;
        if (sx < 0 || sx >= long(width)) continue;
        const int index = frame.RasterBits[std::size_t(y) * desc.Width + x];
        if (index == control.TransparentColor || index >= colors->ColorCount) continue;
        const GifColorType c = colors->Colors[index];
        std::uint8_t* px = out.data() + (std::size_t(sy) * width + std::size_t(sx)) * 4;
        px[0] = c.Red;
        px[1] = c.Green;
        px[2] = c.Blue;
        px[3] = 255;
      }
    }
    return {};
  }
};

}  // namespace

DecoderResult make_gif_decoder(std::span<const std::uint8_t> bytes) {
  auto decoder = std::make_unique<GifDecoder>();
  decoder->source.bytes = bytes;
  int error = 0;
  decoder->gif = DGifOpen(&decoder->source, read_bytes, &error);
  if (!decoder->gif) return std::unexpected(ImageDecodeError::rejected(error_text(error)));
  decoder->width = std::uint32_t(std::max(decoder->gif->SWidth, 0));
  decoder->height = std::uint32_t(std::max(decoder->gif->SHeight, 0));
  decoder->layout = PixelLayout::Rgba8;
  return decoder;
}

}  // namespace marvokel::images
