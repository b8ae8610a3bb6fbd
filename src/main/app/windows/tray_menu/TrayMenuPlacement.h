#pragma once

#include <optional>
#include <span>

#include <QRectF>

#include "app/system/native/Screens.h"

namespace marvokel::tray_menu {

inline constexpr float kEdgeMargin = 8.f;      // from the visible frame's edges and from the icon
inline constexpr float kNoDisplayMaxHeight = 768.f;

// Where the menu window goes (root coordinates) and how tall its list may
// grow before it scrolls.
struct MenuPlacement {
  QRectF bounds;
  float max_height = 0.f;
  bool operator==(const MenuPlacement&) const = default;
};

// The menu under (or above) the tray icon `anchor`, on the display holding
// the anchor's centre, kept 8 points inside that display's visible frame;
// centred on the display without an anchor. Without any display the menu is
// centred on `fallback_screen`.
MenuPlacement place_menu(const std::optional<QRectF>& anchor, float content_height,
                         std::span<const native::Display> displays, const QRectF& fallback_screen);

}  // namespace marvokel::tray_menu
