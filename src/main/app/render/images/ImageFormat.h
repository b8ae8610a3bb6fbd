#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace marvokel::images {

enum class ImageFormat { Png, Jpeg, Gif, WebP, Tiff, Dds, Bmp, Ico, Hdr, Avif, OpenExr, Qoi, Pnm, Farbfeld, Tga };

// The format whose signature the leading bytes match, first match wins.
std::optional<ImageFormat> format_from_signature(std::span<const std::uint8_t> leading);
// The format an extension names, compared without regard to ASCII case;
// none for an extension that is not valid UTF-8 or names no format.
std::optional<ImageFormat> format_from_extension(std::string_view extension);
// "Png", "Avif", ...: the name in messages.
const char* format_name(ImageFormat format);
bool has_decoder(ImageFormat format);

}  // namespace marvokel::images
