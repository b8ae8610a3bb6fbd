#include "app/windows/video_editor/view/TimelineViewMath.h"

#include <algorithm>
#include <cmath>

namespace marvokel::video_editor {

namespace {

// width / duration rounded down to a float, so that the whole duration fits
// without a scroll range.
float fitting_zoom(double visible_width, double duration) {
  float fit = static_cast<float>(visible_width / duration);
  if (static_cast<double>(fit) * duration > visible_width) fit = std::nextafter(fit, 0.0f);
  return fit;
}

}  // namespace

float widest_timeline_zoom(double visible_width, double content_duration) {
  if (!(visible_width > 0) || !(content_duration > 0) || !std::isfinite(content_duration)) return kMinTimelineZoom;
  return std::clamp(fitting_zoom(visible_width, content_duration), kSmallestTimelineZoom, kMinTimelineZoom);
}

float clamp_timeline_zoom(float pixels_per_second, float widest) {
  if (std::isnan(pixels_per_second)) return kDefaultTimelineZoom;
  return std::clamp(pixels_per_second, std::clamp(widest, kSmallestTimelineZoom, kMinTimelineZoom), kMaxTimelineZoom);
}

float fit_timeline_zoom(double visible_width, double duration) {
  if (!(visible_width > 0) || !(duration > 0)) return kDefaultTimelineZoom;
  return clamp_timeline_zoom(fitting_zoom(visible_width, duration), widest_timeline_zoom(visible_width, duration));
}

ZoomAtResult zoom_timeline_at(float zoom, double offset, double amount_percent, double x, float widest) {
  ZoomAtResult result;
  result.zoom = clamp_timeline_zoom(static_cast<float>((1 - amount_percent * 0.01) * zoom), widest);
  result.offset = std::max((offset + x) / std::max(static_cast<double>(zoom), 0.01) * result.zoom - x, 0.0);
  return result;
}

double scroll_timeline_offset(double offset, double delta, double content_width, double visible_width) {
  return std::clamp(offset + delta, 0.0, std::max(content_width - visible_width, 0.0));
}

std::optional<double> playhead_scroll_offset(double playhead, double pixels_per_second, double offset,
                                             double viewport_width, double content_width) {
  if (!(viewport_width > 0)) return std::nullopt;
  const double x = playhead * pixels_per_second;
  double wanted = 0;
  if (x < offset) wanted = x - kPlayheadMargin;
  else if (x > offset + viewport_width - kPlayheadMargin) wanted = x - viewport_width + kPlayheadMargin;
  else return std::nullopt;
  // Near the end the margin would scroll past the content: the view stops
  // at its end, as the wheel does.
  const double scrolled = scroll_timeline_offset(wanted, 0, content_width, viewport_width);
  if (scrolled == offset) return std::nullopt;
  return scrolled;
}

}  // namespace marvokel::video_editor
