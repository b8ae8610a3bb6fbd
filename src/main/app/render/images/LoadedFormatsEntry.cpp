// The module's one export: the table of its decoders.
#include "app/render/images/LoadedFormats.h"

extern "C" __attribute__((visibility("default"))) const marvokel::images::LoadedFormatDecoders*
marvokel_loaded_format_decoders() {
  using namespace marvokel::images;
  static const LoadedFormatDecoders table{
      .gif = make_gif_decoder,
      .webp = make_webp_decoder,
      .tiff = make_tiff_decoder,
      .dds = make_dds_decoder,
      .exr = make_exr_decoder,
      .stb = make_stb_decoder,
  };
  return &table;
}
