#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QRectF>

#include "app/daemon/DaemonRecords.h"
#include "app/theme/color/Color.h"

// Where the timer's countdown control goes and how it is coloured. The
// control is assumed to be 140 x 52 points; it sits centred above the
// selection with its bottom 20 points above the selection's top, kept inside
// the display's visible frame and at least 20 points below the frame's top.
// Global top-left coordinates throughout.
namespace marvokel::capture {

inline constexpr std::int32_t kCountdownControlWidth = 140;
inline constexpr std::int32_t kCountdownControlHeight = 52;

struct IntRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const IntRect&, const IntRect&) = default;
};

struct CountdownPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const CountdownPoint&, const CountdownPoint&) = default;
};

// A display as the placement reads it: its id, bounds and visible frame.
struct DisplayFrames {
  std::uint32_t id = 0;
  QRectF bounds;
  QRectF visible;
};

// The application's displays with their visible frames. UI thread.
std::vector<DisplayFrames> current_display_frames();

// The visible frame of the area's display: the first display with the
// area's id whose bounds (rounded) start at the area's display origin and
// are not empty. None without a display id or such a display.
std::optional<IntRect> countdown_visible_frame(const daemon::CaptureRect& area,
                                               std::span<const DisplayFrames> displays);

// The control's top-left point for the area.
CountdownPoint countdown_position(const daemon::CaptureRect& area, const std::optional<IntRect>& visible_frame);

}  // namespace marvokel::capture

namespace marvokel::capture::coordinator {

// "#rrggbb" with lowercase digits, each channel round(value x 255) clamped
// to 0..255.
std::string color_hex(const color::Rgba& color);

}  // namespace marvokel::capture::coordinator
