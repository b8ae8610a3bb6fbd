#pragma once

namespace marvokel::daemon::DisplayCoordinates {

// The wire's y runs down from the top of the primary display; the other space
// runs up from its bottom edge. X11 itself is top-left like the wire, so
// windows here place themselves with wire values and these formulas only
// translate for code that thinks in the bottom-left space.

// Height of the first display (the primary); 0 without a display. Read anew
// at every call. Main thread.
double primaryHeight();

// Bottom-left-space y of the bottom edge of a rectangle whose top edge is at
// `topLeftY` in the wire's space. Pure.
inline double cocoaY(double topLeftY, double height, double primaryHeight) {
  return primaryHeight - topLeftY - height;
}

// The inverse: the wire-space y of the top edge of a rectangle whose bottom
// edge is at `cocoaY`. Pure.
inline double topLeftY(double cocoaY, double height, double primaryHeight) {
  return primaryHeight - cocoaY - height;
}

}  // namespace marvokel::daemon::DisplayCoordinates
