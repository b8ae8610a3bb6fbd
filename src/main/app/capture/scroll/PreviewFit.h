#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <QImage>

// The live preview's image: the newest stitched picture from a "frame"
// event, decoded and fitted to the preview window.
namespace marvokel::scroll {

// Pixels per point of the fitted preview.
inline constexpr double kPreviewPixelsPerPoint = 2.0;

struct FittedPreview {
  QImage image;          // BGRA in memory (Format_ARGB32)
  std::uint64_t id = 0;  // fresh per decoded image
  float height = 0;      // display height in points; the width is the preview width
};

// Decodes an encoded image and converts it to straight RGBA 8 bits, its
// embedded colour profile applied (to sRGB); none when it cannot be read.
std::optional<QImage> to_rgba8_managed(std::string_view bytes);

// Base64 PNG -> image fitted to `width` points and at most `max_height`
// points (no limit when that is NaN): the bottom of a tall picture, the
// centre of a wide one. None for anything undecodable or degenerate.
std::optional<FittedPreview> decode_and_fit(std::string_view base64, float width, float max_height);

}  // namespace marvokel::scroll
