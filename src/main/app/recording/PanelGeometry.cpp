#include "app/recording/PanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace marvokel::recording {
namespace {

double overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

}  // namespace

std::optional<std::size_t> target_display(const TargetRect& target, std::span<const DisplayArea> displays) {
  if (displays.empty()) return std::nullopt;
  std::optional<std::size_t> best;
  double best_area = 0;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const auto& d = displays[i];
    const double area = overlap(target.x, double(target.x) + target.width, d.x, d.x + d.width) *
                        overlap(target.y, double(target.y) + target.height, d.y, d.y + d.height);
    if (area > best_area) {
      best_area = area;
      best = i;
    }
  }
  return best.value_or(0);
}

float estimated_content_width(bool recording, bool camera_control, bool has_label) {
  const float label = has_label ? 140 : 0;
  if (!recording) return 284 + label;
  return (camera_control ? 400 : 352) + label;
}

PanelRect panel_geometry(const TargetRect& target, std::span<const DisplayArea> displays, float content_width,
                         GeometryFlags flags) {
  double vx = 0, base_top = 20, vw = 1920;
  if (const auto index = target_display(target, displays)) {
    const auto& d = displays[*index];
    vx = d.visible_x;
    base_top = d.visible_y + 24 - 4;
    vw = d.visible_width;
  }
  double width = content_width, height = kBarHeight, top = base_top + 4;
  if (flags.menu_requested || flags.countdown_running || flags.focus_shown) {
    width = std::max(content_width, 300.0f) + 32;
    height = flags.menu_requested ? kMenuHeight : flags.countdown_running ? kCountdownHeight : kFocusHeight;
    top = base_top;
  }
  const double left = std::round(vx + (vw - content_width) * 0.5) - std::round((width - content_width) * 0.5);
  return {float(left), float(top), float(width), float(height)};
}

}  // namespace marvokel::recording
