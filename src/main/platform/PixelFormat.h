#pragma once

// Platform-internal: turning server images into RGBA.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

#include "platform/RgbaImage.h"

namespace marvokel::platform {

struct ServerImageFormat {
  int bitsPerPixel = 32;
  std::uint8_t depth = 24;
  std::uint32_t redMask = 0xFF0000, greenMask = 0xFF00, blueMask = 0xFF;
  bool lsbFirst = true;  // image byte order
};

// Describes images of a drawable with this depth and visual (the root's
// visual when `visual` is null).
ServerImageFormat imageFormatFor(std::uint8_t depth, const xcb_visualtype_t* visual);

enum class Paint { replace, over };

// Writes a ZPixmap image of `width` x `height` pixels into `out` at (dx, dy).
// A 32-bit depth carries premultiplied alpha: `over` blends it onto what is
// there; every other depth is opaque. False for pixel sizes we do not read.
bool paintServerImage(const std::uint8_t* data, std::size_t length, int width, int height,
                      const ServerImageFormat& format, RgbaImage& out, int dx, int dy, Paint paint);

// Reads `area` (in the drawable's own coordinates) of a window or pixmap with
// GetImage and paints it into `out` at (dx, dy). False when the server refuses
// (the drawable is gone, the area is outside it) or the format is unknown.
bool paintDrawable(xcb_connection_t* conn, xcb_drawable_t drawable, int x, int y, int width, int height,
                   const ServerImageFormat& format, RgbaImage& out, int dx, int dy, Paint paint);

}  // namespace marvokel::platform
