#include "app/render/images/FormatDecoder.h"

namespace marvokel::images {

DecoderResult create_decoder(ImageFormat format, std::span<const std::uint8_t> bytes) {
  switch (format) {
    case ImageFormat::Png: return make_png_decoder(bytes);
    case ImageFormat::Jpeg: return make_jpeg_decoder(bytes);
    case ImageFormat::Gif: return make_gif_decoder(bytes);
    case ImageFormat::WebP: return make_webp_decoder(bytes);
    case ImageFormat::Tiff: return make_tiff_decoder(bytes);
    case ImageFormat::Dds: return make_dds_decoder(bytes);
    case ImageFormat::Ico: return make_ico_decoder(bytes);
    case ImageFormat::OpenExr: return make_exr_decoder(bytes);
    case ImageFormat::Qoi: return make_qoi_decoder(bytes);
    case ImageFormat::Pnm: return make_pnm_decoder(bytes);
    case ImageFormat::Farbfeld: return make_farbfeld_decoder(bytes);
    case ImageFormat::Bmp:
    case ImageFormat::Tga:
    case ImageFormat::Hdr: return make_stb_decoder(format, bytes);
    case ImageFormat::Avif: break;
  }
  return std::unexpected(ImageDecodeError{ImageDecodeError::Kind::UnsupportedFormat,
                                          std::string("The image format ") + format_name(format) +
                                              " is not supported"});
}

}  // namespace marvokel::images
