#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "daemon/platform/CameraFrameConverter.h"
#include "daemon/recognition/BarcodeDetector.h"
#include "daemon/recognition/TextRecognizer.h"
#include "daemon/recording/media/MediaWriter.h"
#include "daemon/recording/media/PixelBuffer.h"

// FFmpeg, Tesseract and ZXing live in a module of their own (marvokel-media.so
// beside the executable) that is opened on first use: loading them and what
// they depend on cost the daemon most of its start-up time, and most sessions
// never read text, codes or record.

namespace marvokel::daemon::backends {

// B, G, R, X (or R, G, B, X) rows scaled into opaque B, G, R, A rows.
class PictureScaler {
 public:
  virtual ~PictureScaler() = default;
  // False when the conversion could not be set up (nothing was written).
  virtual bool scale(const std::uint8_t* pixels, int stride, int width, int height, bool bgrx, std::uint8_t* target,
                     int targetStride, int targetWidth, int targetHeight) = 0;
};

// B, G, R, A (or X) pictures into 4:2:0 frames of their size (a recording's
// frames); see Yuv420Conversion.
class Yuv420Converter {
 public:
  virtual ~Yuv420Converter() = default;
  // `bgra` holds frame.height rows of frame.width pixels, `stride` bytes
  // apart. False when the conversion could not be set up (nothing was written).
  virtual bool convert(const std::uint8_t* bgra, int stride, media::PixelBuffer& frame) = 0;
};

// A camera stream's frames into opaque BGRA; see CameraFrameConverter.
class CameraFrameDecoder {
 public:
  virtual ~CameraFrameDecoder() = default;
  virtual media::PixelBufferRef convert(std::span<const std::uint8_t> data) = 0;
};

// What the module hands out. Daemon and module are built together; the
// version only guards against a stale module left in the folder.
struct MediaSupport {
  static constexpr std::uint32_t kVersion = 2;
  std::uint32_t version = kVersion;
  std::shared_ptr<TextRecognizer> (*textRecognizer)() = nullptr;
  std::shared_ptr<BarcodeDetector> (*barcodeDetector)() = nullptr;
  std::expected<media::MovieWriterHandle, std::string> (*movieWriter)(const media::MovieWriterSettings&) = nullptr;
  std::expected<media::AudioWriterHandle, std::string> (*audioWriter)(const media::AudioWriterSettings&) = nullptr;
  std::unique_ptr<CameraFrameDecoder> (*cameraFrameDecoder)(CameraFrameConverter::Format format, int width,
                                                            int height) = nullptr;
  std::unique_ptr<PictureScaler> (*pictureScaler)() = nullptr;
  std::unique_ptr<Yuv420Converter> (*yuv420Converter)(int width, int height) = nullptr;
};

// The module's one exported function.
inline constexpr char kMediaSupportEntry[] = "marvokel_media_support";
using MediaSupportEntry = const MediaSupport*();

// The module's table, opened on the first call (once, from any thread) and
// kept for the process's life; the error says why it could not be loaded.
std::expected<const MediaSupport*, std::string> mediaSupport();

// Recognizer and detector that open the module on their first request.
std::shared_ptr<TextRecognizer> lazyTextRecognizer();
std::shared_ptr<BarcodeDetector> lazyBarcodeDetector();

}  // namespace marvokel::daemon::backends
