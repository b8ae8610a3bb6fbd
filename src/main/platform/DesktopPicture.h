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

}  // namespace marvokel::platform
