#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Where the recording panel window goes and how large it is: pure
// arithmetic on the target and the displays, in global top-left points.
namespace marvokel::recording {

struct TargetRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const TargetRect&, const TargetRect&) = default;
};

struct PanelRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  friend bool operator==(const PanelRect&, const PanelRect&) = default;
};

// One display: its bounds and the visible part of its screen.
struct DisplayArea {
  std::uint32_t id = 0;
  double x = 0, y = 0, width = 0, height = 0;  // bounds
  double visible_x = 0, visible_y = 0, visible_width = 0;
};

inline constexpr float kBarHeight = 44;
inline constexpr float kFocusHeight = 52;
inline constexpr float kCountdownHeight = 148;
inline constexpr float kMenuHeight = 300;

// The index of the display with the largest overlap (earlier wins a tie), the
// first display when none overlaps, none without displays.
std::optional<std::size_t> target_display(const TargetRect& target, std::span<const DisplayArea> displays);

// The bar's estimated width before it was measured.
float estimated_content_width(bool recording, bool camera_control, bool has_label);

struct GeometryFlags {
  bool menu_requested = false;
  bool countdown_running = false;
  bool focus_shown = false;
};

PanelRect panel_geometry(const TargetRect& target, std::span<const DisplayArea> displays, float content_width,
                         GeometryFlags flags);

}  // namespace marvokel::recording
