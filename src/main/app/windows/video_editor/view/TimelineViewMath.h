#pragma once

#include <optional>

namespace marvokel::video_editor {

// Timeline zoom in pixels per second.
inline constexpr float kMinTimelineZoom = 10;
inline constexpr float kMaxTimelineZoom = 500;
inline constexpr float kDefaultTimelineZoom = 100;
inline constexpr float kTimelineZoomStep = 1.25f;
// The playhead is kept at least this far inside the right edge.
inline constexpr double kPlayheadMargin = 100;

float clamp_timeline_zoom(float pixels_per_second);
// clamp(width / duration) when both are above 0, else the default zoom.
float fit_timeline_zoom(double visible_width, double duration);

struct ZoomAtResult {
  float zoom = kDefaultTimelineZoom;
  double offset = 0;
};
// Wheel zoom by `amount_percent` around the pointer at `x` in the track
// area: the time under the pointer stays under it.
ZoomAtResult zoom_timeline_at(float zoom, double offset, double amount_percent, double x);

// offset + delta, kept in [0, max(content - visible, 0)].
double scroll_timeline_offset(double offset, double delta, double content_width, double visible_width);

// The scroll offset that keeps the playhead 100 px inside the right edge;
// none when it is visible already or there is no viewport. Never scrolls back.
std::optional<double> playhead_scroll_offset(double playhead, double pixels_per_second, double offset,
                                             double viewport_width);

}  // namespace marvokel::video_editor
