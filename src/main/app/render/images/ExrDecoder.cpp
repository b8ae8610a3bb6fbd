#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <ImfHeader.h>
#include <ImfChannelList.h>

#include <cmath>
#include <cstring>
#include <exception>

#include <algorithm>
#include "app/render/images/FormatDecoder.h"

// OpenEXR: the data window's RGBA through the library's RGBA interface, as
// 32-bit floats. The file holds linear light with colour multiplied by alpha;
// the image comes out as every other decoded image is, sRGB-encoded with
// straight alpha.
namespace marvokel::images {

namespace {

// The sRGB transfer function (IEC 61966-2-1) of a linear value; brighter
// than white stays above 1 for the later clamp.
float srgb_encoded(float linear) {
  if (!(linear > 0.0031308f)) return linear > 0 ? 12.92f * linear : 0.0f;
  return 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

class MemoryStream final : public Imf::IStream {
 public:
  explicit MemoryStream(std::span<const std::uint8_t> bytes) : Imf::IStream("memory"), bytes_(bytes) {}
  bool isMemoryMapped() const override { return false; }
  bool read(char c[], int n) override {
    if (n < 0 || bytes_.size() - pos_ < std::size_t(n)) throw std::runtime_error("unexpected end of EXR data");
    std::memcpy(c, bytes_.data() + pos_, std::size_t(n));
    pos_ += std::size_t(n);
    return pos_ < bytes_.size();
  }
  std::uint64_t tellg() override { return pos_; }
  void seekg(std::uint64_t pos) override { pos_ = std::min<std::uint64_t>(pos, bytes_.size()); }
  void clear() override {}

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class ExrDecoder final : public FormatDecoder {
 public:
  std::unique_ptr<MemoryStream> stream;
  std::unique_ptr<Imf::RgbaInputFile> file;

  std::expected<void, ImageDecodeError> read_pixels(std::span<std::uint8_t> out) override {
    const std::size_t n = std::size_t(width) * height;
    if (auto fits = reserve(n * sizeof(Imf::Rgba)); !fits) return fits;
    try {
      const Imath::Box2i window = file->dataWindow();
      std::vector<Imf::Rgba> pixels(n);
      file->setFrameBuffer(pixels.data() - std::ptrdiff_t(window.min.x) - std::ptrdiff_t(window.min.y) * width, 1,
                           width);
      file->readPixels(window.min.y, window.max.y);
      const bool alpha = layout == PixelLayout::RgbaF32;
      float* dst = reinterpret_cast<float*>(out.data());
      for (std::size_t i = 0; i < n; ++i) {
        float r = pixels[i].r, g = pixels[i].g, b = pixels[i].b;
        const float a = alpha ? float(pixels[i].a) : 1.0f;
        // Colour over no coverage at all (light added, not covering) stays as it is.
        if (alpha && a > 0 && a != 1) {
          r /= a;
          g /= a;
          b /= a;
        }
        *dst++ = srgb_encoded(r);
        *dst++ = srgb_encoded(g);
        *dst++ = srgb_encoded(b);
        if (alpha) *dst++ = a;
      }
    } catch (const std::exception& error) {
      return std::unexpected(ImageDecodeError::rejected(error.what()));
    }
    return {};
  }
};

}  // namespace

DecoderResult make_exr_decoder(std::span<const std::uint8_t> bytes) {
  auto decoder = std::make_unique<ExrDecoder>();
  try {
    decoder->stream = std::make_unique<MemoryStream>(bytes);
    decoder->file = std::make_unique<Imf::RgbaInputFile>(*decoder->stream, 1);
    const Imath::Box2i window = decoder->file->dataWindow();
    const long long w = (long long)window.max.x - window.min.x + 1;
    const long long h = (long long)window.max.y - window.min.y + 1;
    if (w <= 0 || h <= 0 || w > UINT32_MAX || h > UINT32_MAX) {
      return std::unexpected(ImageDecodeError::rejected("invalid EXR data window"));
    }
    decoder->width = std::uint32_t(w);
    decoder->height = std::uint32_t(h);
    decoder->layout = (decoder->file->channels() & Imf::WRITE_A) ? PixelLayout::RgbaF32 : PixelLayout::RgbF32;
  } catch (const std::exception& error) {
    return std::unexpected(ImageDecodeError::rejected(error.what()));
  }
  return decoder;
}

}  // namespace marvokel::images
