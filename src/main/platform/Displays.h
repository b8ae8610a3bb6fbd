#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace marvokel::platform {

// One monitor of the desktop as both programs name it on the wire.
struct Display {
  // The XID of the monitor's first RandR output; the monitor's name atom for
  // a monitor made without outputs (xrandr --setmonitor ... none).
  std::uint32_t id = 0;
  std::string name;
  bool primary = false;
  Rect frame;     // root coordinates
  Rect workArea;  // frame less the panels and docks that reserve space on it
  friend bool operator==(const Display&, const Display&) = default;
};

// The monitors, primary first, then in the server's order; exactly one is
// primary (the first, when the server names none). A server without
// RandR 1.5 gives one display covering the root window. Empty without an X
// display.
std::vector<Display> listDisplays();

// Space a dock or panel keeps for itself (_NET_WM_STRUT_PARTIAL): widths
// along each edge of the root window and the span of each along that edge
// (start and end inclusive).
struct Strut {
  int left = 0, right = 0, top = 0, bottom = 0;
  int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
  int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
};

// The part of `monitor` left once every strut that reaches into it is taken
// off the edge it is anchored to. `rootWidth` and `rootHeight` place the right
// and bottom struts.
Rect workAreaOf(const Rect& monitor, int rootWidth, int rootHeight, std::span<const Strut> struts);

}  // namespace marvokel::platform
