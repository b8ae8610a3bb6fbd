#pragma once

#include <optional>

class QWidget;

namespace marvokel::native {

// Asks the window manager to keep the window's content at the proportions
// width:height while the user resizes it (ICCCM WM_NORMAL_HINTS aspect,
// written after Qt's own size hints). Does nothing without an X11 window.
// Qt rewrites the hints when it changes the window's geometry or size
// limits itself, so call this after the last such change. UI thread.
void set_content_aspect_ratio(QWidget* window, double width, double height);

// The aspect the window's WM_NORMAL_HINTS ask for as (numerator,
// denominator) of the minimum and maximum aspect; none without an X11
// window or without an aspect hint.
struct AspectHint {
  int min_numerator = 0, min_denominator = 0, max_numerator = 0, max_denominator = 0;
};
std::optional<AspectHint> read_aspect_hint(const QWidget* window);

}  // namespace marvokel::native
