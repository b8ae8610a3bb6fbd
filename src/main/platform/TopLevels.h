#pragma once

// Platform-internal: the root's children as grabs see them.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/Geometry.h"
#include "platform/PixelFormat.h"
#include "platform/RgbaImage.h"
#include "platform/XConnection.h"

namespace marvokel::platform {

struct TopLevel {
  xcb_window_t window = 0;
  Rect outer;  // border included
  int border = 0;
  std::uint8_t depth = 0;
  xcb_visualid_t visual = 0;
  bool drawn = false;  // viewable and not input-only
  bool excluded = false;
  // Where it shows: its bounding shape in root coordinates; none when it is
  // not cut, and so shows as its whole outer rectangle.
  std::optional<std::vector<Rect>> shape;
};

// Where `t` shows inside `area`.
std::vector<Rect> shownIn(const TopLevel& t, const Rect& area);

// The smallest rectangle holding all of `rects` (not empty).
Rect boundingBox(std::span<const Rect> rects);

// Paints `part` (root coordinates) of top-level `t`, as shown there, into
// `out` at (dx, dy): a 32-bit window with `over` blends onto what `out`
// holds, with `replace` it keeps its alpha. False when it cannot be read.
bool paintTopLevel(XConnection& x, const TopLevel& t, const Rect& part, RgbaImage& out, int dx, int dy, Paint paint);

// The root's children bottom to top; nothing when the tree cannot be read.
// Marked windows and the windows `alsoLeaveOut` names are `excluded`.
std::optional<std::vector<TopLevel>> topLevels(XConnection& x, std::span<const std::uint32_t> alsoLeaveOut = {});

// rootBackgroundPicture (DesktopPicture.h) with the root's children `stack`
// as topLevels gives them, looked at for the grab it serves.
std::optional<RgbaImage> rootBackgroundPicture(const Rect& area, std::span<const TopLevel> stack);

}  // namespace marvokel::platform
