#include "app/render/images/FormatDecoder.h"
#include "app/render/images/LoadedFormats.h"

namespace marvokel::images {
namespace {

// A format of the loaded module: its decoder, or why there is none.
template <typename Make, typename... Args>
DecoderResult from_module(ImageFormat format, Make LoadedFormatDecoders::*make, Args... args) {
  const auto decoders = loaded_format_decoders();
  if (!decoders) {
    return std::unexpected(ImageDecodeError{ImageDecodeError::Kind::UnsupportedFormat,
                                            std::string("The image format ") + format_name(format) +
                                                " cannot be read: " + decoders.error()});
  }
  return ((*decoders)->*make)(args...);
}

}  // namespace

DecoderResult create_decoder(ImageFormat format, std::span<const std::uint8_t> bytes) {
  switch (format) {
    case ImageFormat::Png: return make_png_decoder(bytes);
    case ImageFormat::Jpeg: return make_jpeg_decoder(bytes);
    case ImageFormat::Gif: return from_module(format, &LoadedFormatDecoders::gif, bytes);
    case ImageFormat::WebP: return from_module(format, &LoadedFormatDecoders::webp, bytes);
    case ImageFormat::Tiff: return from_module(format, &LoadedFormatDecoders::tiff, bytes);
    case ImageFormat::Dds: return from_module(format, &LoadedFormatDecoders::dds, bytes);
    case ImageFormat::Ico: return make_ico_decoder(bytes);
    case ImageFormat::OpenExr: return from_module(format, &LoadedFormatDecoders::exr, bytes);
    case ImageFormat::Qoi: return make_qoi_decoder(bytes);
    case ImageFormat::Pnm: return make_pnm_decoder(bytes);
    case ImageFormat::Farbfeld: return make_farbfeld_decoder(bytes);
    case ImageFormat::Bmp:
    case ImageFormat::Tga:
    case ImageFormat::Hdr: return from_module(format, &LoadedFormatDecoders::stb, format, bytes);
    case ImageFormat::Avif: break;
  }
  return std::unexpected(ImageDecodeError{ImageDecodeError::Kind::UnsupportedFormat,
                                          std::string("The image format ") + format_name(format) +
                                              " is not supported"});
}

}  // namespace marvokel::images
