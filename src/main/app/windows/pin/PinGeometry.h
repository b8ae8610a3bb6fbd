#pragma once

#include <QRectF>
#include <QSizeF>

// Size and place of a pin window, in points. Pure arithmetic.
namespace marvokel::pin {

inline constexpr double kMaxWidth = 200;
inline constexpr double kMaxHeight = 140;
inline constexpr double kMinSide = 48;
inline constexpr double kEdgeMargin = 24;
inline constexpr double kCascadeStep = 30;
// Used when no display is connected.
inline constexpr QRectF kFallbackFrame{0, 0, 1920, 1080};

struct FitSize {
  QSizeF size;
  // The size keeps the image's proportions (it was not raised to a minimum).
  bool exact = false;
};

// The window size for an image of `image` points on a display whose visible
// frame is `visible` points: shrunk to fit 200x140 (never enlarged), and no
// side below 48 (or the display, when smaller).
FitSize fit_size(QSizeF image, QSizeF visible);

// The top-left corner of the n-th open pin (n from 0): 24 points from the
// visible frame's right and top edges, each further pin 30 points further
// left and down.
QPointF cascade_position(const QRectF& visible, QSizeF window, int open_pins);

// The minimum size the user may shrink a pin to.
QSizeF minimum_size(QSizeF visible);

}  // namespace marvokel::pin
