#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

#include "app/render/images/FormatDecoder.h"

// WebP: still images straight into the caller's buffer; animations give
// their first frame.
namespace marvokel::images {

namespace {

class WebpDecoder final : public FormatDecoder {
 public:
  std::span<const std::uint8_t> bytes;
  bool animated = false;

  std::optional<std::vector<std::uint8_t>> icc_profile() override {
    const WebPData data{bytes.data(), bytes.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> profile;
    WebPChunkIterator chunk{};
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) && WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
      profile.emplace(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
      WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return profile;
  }

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    const int stride = int(width * bytes_per_pixel(layout));
    if (!animated) {
      const auto* done = layout == PixelLayout::Rgba8
                             ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.data(), out.size(), stride)
                             : WebPDecodeRGBInto(bytes.data(), bytes.size(), out.data(), out.size(), stride);
      if (!done) return std::unexpected(ImageDecodeError::rejected("invalid WebP data"));
      return {};
    }
    // The animation decoder keeps a canvas of its own.
    if (auto fits = reserve(out.size() * 2); !fits) return fits;
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoder* animation = WebPAnimDecoderNew(&data, &options);
    if (!animation) return std::unexpected(ImageDecodeError::rejected("invalid WebP animation"));
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    const bool ok = WebPAnimDecoderGetNext(animation, &frame, &timestamp) && frame;
    if (ok) std::memcpy(out.data(), frame, out.size());
    WebPAnimDecoderDelete(animation);
    if (!ok) return std::unexpected(ImageDecodeError::rejected("invalid WebP animation frame"));
    return {};
  }
};

}  // namespace

DecoderResult make_webp_decoder(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures features{};
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK || features.width <= 0 ||
      features.height <= 0) {
    return std::unexpected(ImageDecodeError::rejected("invalid WebP header"));
  }
  auto decoder = std::make_unique<WebpDecoder>();
  decoder->bytes = bytes;
  decoder->animated = features.has_animation;
  decoder->width = std::uint32_t(features.width);
  decoder->height = std::uint32_t(features.height);
  decoder->layout = features.has_alpha || features.has_animation ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
  return decoder;
}

}  // namespace marvokel::images
