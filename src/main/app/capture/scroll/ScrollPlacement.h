#pragma once

#include <optional>

#include <QRectF>

// Where the three scroll-capture windows go around the capture area. All
// values are points; the input is global (top-left origin), the output is
// relative to the display the windows open on.
namespace marvokel::scroll {

inline constexpr double kControlBarWidth = 168;
inline constexpr double kControlBarHeight = 52;
inline constexpr double kPreviewMaxWidth = 240;
inline constexpr double kPreviewMaxHeight = 360;
inline constexpr double kPromptMinWidth = 300;
inline constexpr double kPromptMinHeight = 64;
inline constexpr double kWindowGap = 16;

struct ScrollWindowPlacement {
  QRectF control_bar;
  QRectF prompt;
  QRectF preview;
  // The selection's top relative to the preview window's top.
  double preview_offset = 0;
};

// `display` is the display's bounds, `visible` its visible frame.
ScrollWindowPlacement place_scroll_windows(const QRectF& selection, const QRectF& display, const QRectF& visible);

}  // namespace marvokel::scroll
