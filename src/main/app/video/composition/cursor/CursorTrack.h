#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "app/video/recorder/SideFiles.h"

// Where the recorded cursor is at a source time, what shape it has and how
// far a press animation has run. Events are in file order (sorted by time).
namespace marvokel::composition {

struct EventBracket {
  std::size_t lo = 0;
  std::size_t hi = 0;
  bool operator==(const EventBracket&) const = default;
};

// The events around `time`: (i, i) on an exact hit, (0, 0) before the first,
// (n − 1, n − 1) past the last, else (i − 1, i); of events sharing a
// timestamp the last stands for them all. None for no events.
std::optional<EventBracket> bracket_cursor_events(std::span<const recorder::CursorEvent> events, double time);

struct CursorXY {
  double x = 0;
  double y = 0;
};
// Linear interpolation by timestamp between the bracket's events.
CursorXY interpolate_cursor(std::span<const recorder::CursorEvent> events, EventBracket bracket, double time);

struct CursorState {
  std::string kind;
  double x = 0;
  double y = 0;
  double click_progress = 0;  // 1 at the press, 0 once 0.35 s have passed
};

inline constexpr double kDoubleClickWindow = 0.3;
inline constexpr double kPressAnimation = 0.35;

// Position (smoothed by `smoothing` 0..1, events sharing a timestamp counted
// once, as the last of them), kind and press progress at source time u; none
// for no events.
std::optional<CursorState> cursor_state_at(std::span<const recorder::CursorEvent> events, double u,
                                           double smoothing);

// Opacity of a cursor that hides when idle for `timeout` seconds (fading out
// over 0.5 s); 0 hides it.
double idle_opacity(std::span<const recorder::CursorEvent> events, double u, double timeout);

// The press dip: 1, falling to 0.7 at mid-press, when the highlight is on.
double press_scale(bool show_click_highlight, double click_progress);

// Cursor size in source pixels: size% of 49, times the video's scale over the
// recorded area's height (1 to 2.5).
double cursor_draw_size(double size_percent, double source_height, double recording_area_height);

}  // namespace marvokel::composition
