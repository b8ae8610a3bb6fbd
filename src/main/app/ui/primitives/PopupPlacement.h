#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the app's popovers and lists open: below their trigger, on the
// screen that shows the trigger, never past the edges of its work area.
namespace marvokel::primitives {

// The top-left corner, in global coordinates, for a popup whose visible
// body is `body` large and sits `margins` inside the popup window (room for
// a shadow). The body goes `gap` below `anchor`, left edges aligned; where
// the screen's work area `area` ends first it moves left, and it goes above
// the anchor when there is no room below but room above. A body larger than
// the area keeps its top-left corner inside.
QPoint popup_position(const QRect& anchor, QSize body, int gap, const QRect& area, const QMargins& margins = {});

// The work area of the screen that shows `trigger`.
QRect popup_area(const QWidget* trigger);

// Moves `popup` (sized already) to its place under `trigger` and shows it;
// it is placed again each time its size changes while it lives.
void show_popup_below(QWidget* popup, const QWidget* trigger, int gap, const QMargins& margins = {});

}  // namespace marvokel::primitives
