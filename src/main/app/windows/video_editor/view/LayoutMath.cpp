#include "app/windows/video_editor/view/LayoutMath.h"

#include <algorithm>
#include <cmath>

namespace marvokel::video_editor {

int dragged_sidebar_width(int start_width, int start_x, int x) {
  return std::clamp(start_width + (start_x - x), kMinSidebarWidth, kMaxSidebarWidth);
}

int dragged_timeline_height(int start_height, int start_y, int y) {
  return std::clamp(start_height + (start_y - y), kMinTimelineHeight, kMaxTimelineHeight);
}

int initial_timeline_height(std::optional<double> stored) {
  if (!stored || !std::isfinite(*stored)) return kDefaultTimelineHeight;
  return static_cast<int>(std::clamp(*stored, double{kMinTimelineHeight}, double{kMaxTimelineHeight}));
}

SidebarFrame sidebar_frame(int sidebar_width, unsigned generation, bool open, double eased_progress) {
  if (generation == 0) return open ? SidebarFrame{sidebar_width, 1.0} : SidebarFrame{0, 0.0};
  const double p = std::clamp(open ? eased_progress : 1.0 - eased_progress, 0.0, 1.0);
  return {static_cast<int>(std::lround(sidebar_width * p)), p};
}

}  // namespace marvokel::video_editor
