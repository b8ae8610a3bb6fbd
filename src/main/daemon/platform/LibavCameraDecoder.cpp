#include "daemon/platform/LibavPictures.h"

#include "daemon/platform/LibavSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace marvokel::daemon::backends {
namespace {

// Motion-JPEG decoders hand out the full-range "J" formats; swscale wants the
// plain ones plus a range flag.
AVPixelFormat plainFormat(AVPixelFormat format, bool& fullRange) {
  fullRange = true;
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    default: fullRange = false; return format;
  }
}

using Format = CameraFrameConverter::Format;

class LibavCameraDecoder final : public CameraFrameDecoder {
 public:
  LibavCameraDecoder(Format format, int width, int height);
  media::PixelBufferRef convert(std::span<const std::uint8_t> data) override;

 private:
  Format format;
  int width;
  int height;
  libav::CodecContext decoder;
  libav::Frame decoded{av_frame_alloc()};
  libav::Packet packet{av_packet_alloc()};
  libav::Scaler scaler;
  AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;
  int scalerWidth = 0;
  int scalerHeight = 0;

  SwsContext* scalerFor(AVPixelFormat source, int w, int h) {
    if (!scaler || source != scalerFormat || w != scalerWidth || h != scalerHeight) {
      bool fullRange = false;
      const AVPixelFormat plain = plainFormat(source, fullRange);
      scaler.reset(sws_getContext(w, h, plain, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
      if (scaler && fullRange) {
        int* inverse = nullptr;
        int* table = nullptr;
        int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler.get(), &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                     &saturation) >= 0) {
          sws_setColorspaceDetails(scaler.get(), inverse, 1, table, dstRange, brightness, contrast, saturation);
        }
      }
      scalerFormat = source;
      scalerWidth = w;
      scalerHeight = h;
    }
    return scaler.get();
  }

  media::PixelBufferRef scale(const std::uint8_t* const planes[], const int strides[], AVPixelFormat source, int w,
                              int h) {
    SwsContext* context = scalerFor(source, w, h);
    if (context == nullptr) return nullptr;
    auto out = std::make_shared<media::PixelBuffer>();
    out->width = w;
    out->height = h;
    out->stride = w * 4;
    out->bytes.resize(std::size_t(out->stride) * std::size_t(h));
    std::uint8_t* const outPlanes[] = {out->bytes.data()};
    const int outStrides[] = {out->stride};
    if (sws_scale(context, planes, strides, 0, h, outPlanes, outStrides) != h) return nullptr;
    // BGRA from swscale leaves alpha at 255 for opaque sources; make sure of it.
    for (std::size_t i = 3; i < out->bytes.size(); i += 4) out->bytes[i] = 255;
    return out;
  }
};

LibavCameraDecoder::LibavCameraDecoder(Format format, int width, int height)
    : format(format), width(width), height(height) {
  if (format == Format::mjpeg) {
    if (const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG)) {
      decoder.reset(avcodec_alloc_context3(codec));
      if (decoder && avcodec_open2(decoder.get(), codec, nullptr) < 0) decoder.reset();
    }
  }
}

media::PixelBufferRef LibavCameraDecoder::convert(std::span<const std::uint8_t> data) {
  LibavCameraDecoder& d = *this;
  if (d.width <= 0 || d.height <= 0) return nullptr;
  if (d.format == Format::yuyv) {
    const std::size_t stride = std::size_t(d.width) * 2;
    if (data.size() < stride * std::size_t(d.height)) return nullptr;
    const std::uint8_t* const planes[] = {data.data()};
    const int strides[] = {int(stride)};
    return d.scale(planes, strides, AV_PIX_FMT_YUYV422, d.width, d.height);
  }
  if (!d.decoder || !d.decoded || !d.packet || data.empty()) return nullptr;
  // The packet borrows the camera's buffer; the decoder copies what it keeps.
  d.packet->data = const_cast<std::uint8_t*>(data.data());
  d.packet->size = int(data.size());
  const int sent = avcodec_send_packet(d.decoder.get(), d.packet.get());
  d.packet->data = nullptr;
  d.packet->size = 0;
  if (sent < 0) return nullptr;
  if (avcodec_receive_frame(d.decoder.get(), d.decoded.get()) < 0) return nullptr;
  AVFrame* f = d.decoded.get();
  auto out = d.scale(f->data, f->linesize, AVPixelFormat(f->format), f->width, f->height);
  av_frame_unref(f);
  return out;
}

}  // namespace

std::unique_ptr<CameraFrameDecoder> makeLibavCameraDecoder(CameraFrameConverter::Format format, int width,
                                                           int height) {
  return std::make_unique<LibavCameraDecoder>(format, width, height);
}

}  // namespace marvokel::daemon::backends
