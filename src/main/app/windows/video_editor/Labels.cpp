#include "app/windows/video_editor/Labels.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace marvokel::video_editor {

SidebarTab SidebarTab::parse(std::string_view text) {
  for (std::size_t i = 0; i < kCount; ++i)
    if (kNames[i] == text) return SidebarTab(static_cast<Value>(i));
  return SidebarTab(Cursor);
}

std::optional<SidebarTab> SidebarTab::from_index(int index) {
  if (index < 0 || index >= static_cast<int>(kCount)) return std::nullopt;
  return SidebarTab(static_cast<Value>(index));
}

std::string_view TimelineLane::kind_name(TrackKind kind) {
  switch (kind) {
    case TrackKind::Clips: return "video";
    case TrackKind::Zoom: return "zoom";
    case TrackKind::Camera: return "camera";
    case TrackKind::Drawing: return "drawing";
    case TrackKind::Music: return "music";
    case TrackKind::All: break;
  }
  return "";
}

TimelineLane TimelineLane::make(TrackKind kind, std::vector<TimelineItem> items) {
  TimelineLane lane;
  lane.items = std::move(items);
  lane.kind = kind;
  lane.name = std::string(kind_name(kind));
  switch (kind) {
    case TrackKind::Clips: lane.icon = "film"; break;
    case TrackKind::Zoom:
      lane.icon = "zoom-in";
      lane.empty_hint = "Click or drag to add zoom";
      break;
    case TrackKind::Camera:
      lane.icon = "camera";
      lane.empty_hint = "Drag to show camera";
      break;
    case TrackKind::Drawing: lane.icon = "pen-line"; break;
    case TrackKind::Music: lane.icon = "volume-2"; break;
    case TrackKind::All: break;
  }
  return lane;
}

TimelineLane TimelineLane::with_id(TimelineLane lane, std::string_view id) {
  lane.name = fmt::format("{}-{}", kind_name(lane.kind), id);
  return lane;
}

TimelineItem clip_track_style(std::string id, bool selected, double start, double length) {
  TimelineItem item;
  item.id = std::move(id);
  item.icon = "film";
  item.colour_top = "#d97706";
  item.colour_bottom = "#b45309";
  item.start = start;
  item.length = std::max(length, 0.0);
  item.selected = selected;
  return item;
}

std::string shortest_rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // std::round rounds halves away from zero.
  const double rounded = std::round(value * scale) / scale;
  std::string text = fmt::format("{:.{}f}", rounded, decimals);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string format_time(double seconds) {
  const double x = std::max(seconds, 0.0);
  const auto minutes = static_cast<long long>(std::floor(x / 60));
  const auto secs = static_cast<long long>(std::floor(std::fmod(x, 60)));
  return fmt::format("{}:{:02}", minutes, secs);
}

std::string format_short_time(double seconds) {
  // The switch looks at the unrounded value: 59.96 reads 60s.
  if (seconds < 60) return shortest_rounded(seconds, 1) + "s";
  const auto minutes = static_cast<long long>(std::floor(seconds / 60));
  const auto secs = static_cast<long long>(std::round(std::fmod(seconds, 60)));
  return fmt::format("{}m{}s", minutes, secs);
}

std::string format_two_decimals(double value) { return shortest_rounded(value, 2) + "x"; }

std::string format_trimmed_number(double value) {
  if (std::trunc(value) == value) return shortest_rounded(value, 0) + "x";
  return shortest_rounded(value, 1) + "x";
}

std::string_view audio_track_icon(std::string_view source) {
  if (source == "system") return "volume-2";
  if (source == "mic") return "mic";
  return "music";
}

std::string_view annotation_icon(std::string_view kind) {
  if (kind == "highlight") return "highlighter";
  if (kind == "rectangle") return "square";
  if (kind == "circle") return "circle";
  if (kind == "line") return "minus";
  if (kind == "arrow") return "arrow-up-right";
  if (kind == "text") return "type";
  if (kind == "number") return "hash";
  if (kind == "redact") return "eraser";
  return "pen-line";
}

double x_to_time(double x, double left, double scroll, double pixels_per_second) {
  return (x - left - scroll) / std::max(pixels_per_second, 0.01);
}

double x_to_time_clamped(double x, double left, double scroll, double pixels_per_second, double duration) {
  return std::clamp(x_to_time(x, left, scroll, pixels_per_second), 0.0, std::max(duration, 0.0));
}

}  // namespace marvokel::video_editor
