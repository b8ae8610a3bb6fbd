#pragma once

#include <optional>

namespace marvokel::video_editor {

inline constexpr int kMinSidebarWidth = 240;
inline constexpr int kMaxSidebarWidth = 560;
inline constexpr int kDefaultSidebarWidth = 288;
inline constexpr int kResizeHandleThickness = 6;
inline constexpr int kMinTimelineHeight = 84;
inline constexpr int kMaxTimelineHeight = 300;
inline constexpr int kDefaultTimelineHeight = 132;
inline constexpr int kTabStripWidth = 40;
inline constexpr int kTitleBarHeight = 40;
inline constexpr int kSidebarAnimationMs = 180;
// The export indicator stays this long after an export completed.
inline constexpr int kExportBadgeMs = 3000;

// The width after dragging the sidebar's left edge from `start_x` to `x`.
int dragged_sidebar_width(int start_width, int start_x, int x);
// The height after dragging the timeline's top edge from `start_y` to `y`.
int dragged_timeline_height(int start_height, int start_y, int y);
// The project's stored height clamped, or the default.
int initial_timeline_height(std::optional<double> stored);

// The sidebar's width and opacity at eased progress `p` of its animation.
struct SidebarFrame {
  int width = 0;
  double opacity = 0;
};
// `generation` 0: no toggle yet, drawn at rest.
SidebarFrame sidebar_frame(int sidebar_width, unsigned generation, bool open, double eased_progress);

}  // namespace marvokel::video_editor
