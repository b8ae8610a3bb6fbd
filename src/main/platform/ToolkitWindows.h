#pragma once

#include <cstdint>

#include "platform/CompositingManager.h"

class QWidget;

// What both programs do to their Qt top-level windows on X11. Main thread only.
namespace marvokel::platform {

// Marks the window with its stacking level (WindowStacking.h) and restacks it
// by level each time it is shown, pushing lower-level override-redirect
// windows (of any program) below it.
void keepAtLevel(QWidget* window, std::uint32_t level);
// Restacks a shown window by its level now, e.g. after raise().
void restackAtLevel(QWidget* window);

// Our connection acts on windows Qt made on its own connection: Qt's
// requests must have reached the server first. A round trip on Qt's
// connection; UI thread.
void syncToolkit();

// For a window with a translucent background (Qt::WA_TranslucentBackground,
// set before it was first shown): where no compositing manager runs, its
// transparent pixels would show black, so the window is cut (X shape) to the
// pixels it paints, and cut again after it resized or repainted. With a
// compositing manager it stays whole.
void shapeToContent(QWidget* window);

}  // namespace marvokel::platform
