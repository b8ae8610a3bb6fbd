#pragma once

#include <optional>

namespace marvokel::video_editor {

// Timeline zoom in pixels per second. A long video zooms out further than
// kMinTimelineZoom: far enough to show all of it (widest_timeline_zoom).
inline constexpr float kMinTimelineZoom = 10;
inline constexpr float kSmallestTimelineZoom = 0.001f;
inline constexpr float kMaxTimelineZoom = 500;
inline constexpr float kDefaultTimelineZoom = 100;
inline constexpr float kTimelineZoomStep = 1.25f;
// The playhead is kept at least this far inside the right edge.
inline constexpr double kPlayheadMargin = 100;

// The widest zoom: kMinTimelineZoom, or lower when that cannot show the whole
// `content_duration` in `visible_width` (never below kSmallestTimelineZoom).
float widest_timeline_zoom(double visible_width, double content_duration);
// Into [widest, kMaxTimelineZoom]; NaN gives the default zoom.
float clamp_timeline_zoom(float pixels_per_second, float widest = kMinTimelineZoom);
// width / duration into [its widest, kMaxTimelineZoom] when both are above 0,
// else the default zoom.
float fit_timeline_zoom(double visible_width, double duration);

struct ZoomAtResult {
  float zoom = kDefaultTimelineZoom;
  double offset = 0;
};
// Wheel zoom by `amount_percent` around the pointer at `x` in the track
// area: the time under the pointer stays under it.
ZoomAtResult zoom_timeline_at(float zoom, double offset, double amount_percent, double x,
                              float widest = kMinTimelineZoom);

// offset + delta, kept in [0, max(content - visible, 0)].
double scroll_timeline_offset(double offset, double delta, double content_width, double visible_width);

// The scroll offset that brings the playhead back into view after a jump:
// 100 px inside the right edge when it lies beyond that, 100 px inside the
// left edge when it lies left of the view; always within the scroll range
// of `content_width`. None when it is visible already or there is no
// viewport.
std::optional<double> playhead_scroll_offset(double playhead, double pixels_per_second, double offset,
                                             double viewport_width, double content_width);

}  // namespace marvokel::video_editor
