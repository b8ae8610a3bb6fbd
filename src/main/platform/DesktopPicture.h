#pragma once

#include <optional>

#include "platform/Geometry.h"
#include "platform/RgbaImage.h"

namespace marvokel::platform {

// The desktop's own picture inside `area` (root coordinates), without icons
// or windows: the root pixmap a desktop or wallpaper setter publishes
// (_XROOTPMAP_ID, ESETROOT_PMAP_ID), else the content of the desktop window
// (_NET_WM_WINDOW_TYPE_DESKTOP). Nothing when neither is there. Any thread.
std::optional<RgbaImage> desktopPicture(const Rect& area);

// Only the root pixmap's part of it.
std::optional<RgbaImage> rootPixmapPicture(const Rect& area);

// The root window inside `area` (root coordinates) as the screen shows it
// where no window covers it. Without a compositing manager that is what the X
// server paints: the root's background picture (however a setter put it
// there, with or without publishing it as _XROOTPMAP_ID) or its bare colour.
// A compositing manager paints the root itself, from the published root
// pixmap, else with a fill of its own, read where the screen shows bare root
// (outside every window's shape); while windows cover all of it, the fill
// last read for the same manager, else the screen beneath windows left out
// of captures (a recording's overlays) with their blend undone.
// Parts of `area` off the root window are black. Nothing without a display,
// or when none of these can be read. Any thread.
std::optional<RgbaImage> rootBackgroundPicture(const Rect& area);

}  // namespace marvokel::platform
