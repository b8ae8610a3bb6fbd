#pragma once

#include <cstdint>
#include <span>

#include "app/render/images/DecodedImage.h"

// The EXIF orientation a photo carries (a camera stores its pixels as the
// sensor read them and says how to turn them upright), and turning decoded
// pixels that way, as image viewers do on opening a file.
namespace marvokel::images {

// 1 (as stored) to 8, from the EXIF data of a JPEG (APP1), PNG (eXIf), WebP
// (EXIF chunk) or TIFF file (its first directory); 1 when there is none or it
// cannot be read. The format comes from the bytes' signature.
int exif_orientation(std::span<const std::uint8_t> bytes);

// Turns the pixels (any layout) upright for `orientation` (2 mirrored,
// 3 half turn, 4 flipped, 5 transposed, 6 quarter turn clockwise,
// 7 transversed, 8 quarter turn counter-clockwise); width and height swap
// for 5 to 8. Other values leave the image as it is.
void orient(DecodedImage& image, int orientation);

}  // namespace marvokel::images
