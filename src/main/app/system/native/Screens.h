#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "platform/Displays.h"

// Display geometry for placing the app's windows: the displays as both
// programs name them (RandR monitors), their visible frames (the work area
// left by panels and docks) and scale factors. Rectangles are root-window
// coordinates: origin at the top left of the whole desktop, y downwards.
// Main thread only (scale factors come from the toolkit's screens).
namespace marvokel::native {

using platform::Display;

// The desktop's displays, primary first; empty without an X display.
std::vector<Display> displays();

QRectF display_bounds(const Display& display);

// `bounds` made relative to the display's origin, for placing a window on it.
QRectF bounds_on_display(const QRectF& bounds, const Display& display);

// The toolkit's scale factor for the display (its screen matched by name);
// 1 when no screen matches or the factor is not a positive normal number.
double display_scale(const Display& display);

// The display less the panels and docks that keep space on it; the whole
// display when that leaves nothing.
QRectF visible_frame(const Display& display);

// Whether `point` lies in `rect`, left and top edges included, right and
// bottom excluded: a point on the edge shared by two displays belongs to the
// one on its right or below it.
bool contains_point(const QRectF& rect, const QPointF& point);

// Where an anchored panel goes: the chosen display, its visible frame and
// the anchor it was chosen for.
struct Placement {
  Display display;
  QRectF visible_frame;
  std::optional<QRectF> anchor;
};

// The display holding the anchor's centre, else the first display; none
// without any display (the caller centres its window on the default screen).
std::optional<Placement> screen_at_point(const std::optional<QRectF>& anchor, std::span<const Display> displays);

// The scale factor of the screen under the mouse pointer, else of the
// primary screen; 1 when there is none or it is not a positive normal number.
double pointer_screen_scale();

// A scale factor as the placement code may use it: 1 unless positive and normal.
double usable_scale(double scale);

}  // namespace marvokel::native
