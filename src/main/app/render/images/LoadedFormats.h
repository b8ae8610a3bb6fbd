#pragma once

#include <expected>
#include <span>
#include <string>

#include "app/render/images/FormatDecoder.h"

// The decoders of the formats whose libraries are heavy to load (TIFF,
// OpenEXR, WebP, GIF, DDS, and stb_image's BMP, TGA and HDR) live in a module
// of their own, marvokel-image-formats.so beside the program, loaded at the
// first image of one of those formats rather than at start.
namespace marvokel::images {

struct LoadedFormatDecoders {
  DecoderResult (*gif)(std::span<const std::uint8_t> bytes);
  DecoderResult (*webp)(std::span<const std::uint8_t> bytes);
  DecoderResult (*tiff)(std::span<const std::uint8_t> bytes);
  DecoderResult (*dds)(std::span<const std::uint8_t> bytes);
  DecoderResult (*exr)(std::span<const std::uint8_t> bytes);
  DecoderResult (*stb)(ImageFormat format, std::span<const std::uint8_t> bytes);
};

// The function the module exports, by this name.
inline constexpr const char* kLoadedFormatsEntry = "marvokel_loaded_format_decoders";
using LoadedFormatsEntry = const LoadedFormatDecoders* (*)();

// The module's table, loaded once; an error that names the module and says
// why when it cannot be loaded.
std::expected<const LoadedFormatDecoders*, std::string> loaded_format_decoders();

}  // namespace marvokel::images
