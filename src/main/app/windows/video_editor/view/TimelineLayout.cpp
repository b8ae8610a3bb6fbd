#include "app/windows/video_editor/view/TimelineLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/editor/annotations/Annotation.h"

namespace marvokel::video_editor {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

struct DrawingLook {
  std::string_view kind, label, icon, top, bottom;
};
constexpr std::array<DrawingLook, 9> kDrawingLooks{{
    {"highlight", "Highlight", "highlighter", "#facc15", "#a16207"},
    {"rectangle", "Rectangle", "square", "#38bdf8", "#0369a1"},
    {"circle", "Circle", "circle", "#22d3ee", "#0e7490"},
    {"line", "Line", "minus", "#a3e635", "#4d7c0f"},
    {"arrow", "Arrow", "arrow-up-right", "#34d399", "#047857"},
    {"text", "Text", "type", "#f472b6", "#be185d"},
    {"number", "Number", "hash", "#fb923c", "#c2410c"},
    {"redact", "Redact", "eraser", "#fb7185", "#9f1239"},
    {"pen", "Pen", "pen-line", "#2dd4bf", "#0f766e"},
}};

const DrawingLook& drawing_look(std::string_view kind) {
  for (const DrawingLook& look : kDrawingLooks)
    if (look.kind == kind) return look;
  return kDrawingLooks.back();
}

std::optional<std::string> speed_badge(double speed) {
  if (std::abs(speed - 1.0) > kEpsilon) return format_two_decimals(speed);
  return std::nullopt;
}

TimelineItem coloured(std::string id, double start, double end, std::string_view top, std::string_view bottom,
                      std::string_view selected_id) {
  TimelineItem item;
  item.selected = !selected_id.empty() && edit::is_selected_id(id, selected_id);
  item.id = std::move(id);
  item.start = start;
  item.length = std::max(end - start, 0.0);
  item.colour_top = std::string(top);
  item.colour_bottom = std::string(bottom);
  return item;
}

std::string_view group_key(const model::MusicTrack& track) {
  return track.group_id.empty() ? std::string_view(track.id) : std::string_view(track.group_id);
}

}  // namespace

std::vector<TimelineLane> build_timeline_lanes(const model::VideoEditorState& state, const LaneInputs& inputs) {
  std::vector<TimelineLane> lanes;
  const std::string_view selected = inputs.selected_id;

  std::vector<TimelineItem> clips;
  double at = 0;
  for (const model::Segment& segment : state.segments) {
    const auto [length, speed] = segment.output_duration();
    TimelineItem item = clip_track_style(segment.id, !selected.empty() && edit::is_selected_id(segment.id, selected),
                                         at, length);
    item.label = format_short_time(item.length);
    item.badge = speed_badge(segment.speed.value_or(1.0));
    clips.push_back(std::move(item));
    at += length;
  }
  lanes.push_back(TimelineLane::make(TrackKind::Clips, std::move(clips)));

  std::vector<TimelineItem> zooms;
  for (const model::ZoomSegment& zoom : state.zoom_segments) {
    TimelineItem item = coloured(zoom.id, zoom.start_time, zoom.end_time, "#818cf8", "#4f46e5", selected);
    item.zoom_level = zoom.zoom_level;
    item.label = format_trimmed_number(zoom.zoom_level);
    item.icon = "zoom-in";
    zooms.push_back(std::move(item));
  }
  lanes.push_back(TimelineLane::make(TrackKind::Zoom, std::move(zooms)));

  if (inputs.camera_video) {
    std::vector<TimelineItem> cameras;
    for (const model::CameraSegment& camera : state.camera_segments) {
      TimelineItem item = coloured(camera.id, camera.start_time, camera.end_time, "#f472b6", "#be185d", selected);
      item.label = "Camera";
      item.icon = "camera";
      cameras.push_back(std::move(item));
    }
    lanes.push_back(TimelineLane::make(TrackKind::Camera, std::move(cameras)));
  }

  if (state.drawing_segments.empty()) lanes.push_back(TimelineLane::make(TrackKind::Drawing, {}));
  for (const model::DrawingSegment& drawing : state.drawing_segments) {
    const std::string_view kind =
        drawing.annotations.empty() ? std::string_view("pen") : editor::kind_tag(drawing.annotations.front().kind());
    const DrawingLook& look = drawing_look(kind);
    TimelineItem item = coloured(drawing.id, drawing.start_time, drawing.end_time, look.top, look.bottom, selected);
    item.label = std::string(look.label);
    item.icon = std::string(look.icon);
    lanes.push_back(TimelineLane::with_id(TimelineLane::make(TrackKind::Drawing, {std::move(item)}), drawing.id));
  }

  // Audio rows: one per group, in order of first appearance.
  std::vector<TimelineLane> audio;
  for (const model::MusicTrack& track : state.music_tracks) {
    if (!track.enabled || (inputs.audio_enabled && !inputs.audio_enabled(track.source))) continue;
    const std::string_view key = group_key(track);
    auto lane = std::find_if(audio.begin(), audio.end(),
                             [&](const TimelineLane& l) { return l.music_group && l.music_group->group_key == key; });
    if (lane == audio.end()) {
      TimelineLane made = TimelineLane::with_id(TimelineLane::make(TrackKind::Music, {}), key);
      made.icon = std::string(audio_track_icon(track.source));
      made.music_group = MusicGroup{std::string(key), track.speed, track.source == "music"};
      audio.push_back(std::move(made));
      lane = audio.end() - 1;
    }
    TimelineItem item = coloured(track.id, track.start_time, track.end_time, "#c084fc", "#7e22ce", selected);
    item.label = track.name;
    item.detail = format_short_time(item.length);
    item.badge = speed_badge(track.speed);
    item.icon = std::string(audio_track_icon(track.source));
    lane->items.push_back(std::move(item));
  }
  for (TimelineLane& lane : audio) {
    std::stable_sort(lane.items.begin(), lane.items.end(),
                     [](const TimelineItem& a, const TimelineItem& b) { return a.start < b.start; });
    lanes.push_back(std::move(lane));
  }
  return lanes;
}

double timeline_content_duration(const std::vector<TimelineLane>& lanes, double duration) {
  double length = duration;
  for (const TimelineLane& lane : lanes) {
    if (lane.kind != TrackKind::Music) continue;
    for (const TimelineItem& item : lane.items) length = std::max(length, item.start + item.length);
  }
  return length;
}

double ruler_interval(double zoom) {
  // Minutes and hours for long videos zoomed out to show all of them.
  static constexpr std::array<double, 16> kIntervals{0.1, 0.25, 0.5, 1,   2,   5,   10,   15,
                                                     30,  60,   120, 300, 600, 900, 1800, 3600};
  const double spacing = 60.0 / std::max(zoom, 0.01);
  for (double interval : kIntervals)
    if (interval >= spacing) return interval;
  return kIntervals.back();
}

std::vector<double> ruler_ticks(double length, double zoom) {
  std::vector<double> ticks;
  if (!(length > 0) || !std::isfinite(length)) return ticks;
  const double interval = ruler_interval(zoom);
  const auto count = static_cast<long long>(std::floor(length / interval));
  for (long long i = 0; i <= count; ++i) ticks.push_back(static_cast<double>(i) * interval);
  return ticks;
}

ItemSpan item_span(const TimelineItem& item, const TimelineItem* previous, double pixels_per_second) {
  double x = item.start * pixels_per_second;
  double w = item.length * pixels_per_second;
  if (previous && std::abs(item.start - (previous->start + previous->length)) <= 0.01 && w > 2) {
    x += 2;
    w -= 2;
  }
  return {x, std::max(w, 2.0), w};
}

double trim_handle_width(double length, double pixels_per_second) {
  return std::clamp(std::min(length * 0.15, 0.3) * pixels_per_second, 1.0, 12.0);
}

int reorder_target(const std::vector<double>& lengths, int dragged, double t) {
  double start = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (t < start + 0.5 * lengths[i]) {
      const int index = static_cast<int>(i);
      return dragged >= index ? index : index - 1;
    }
    start += lengths[i];
  }
  return lengths.empty() ? 0 : static_cast<int>(lengths.size()) - 1;
}

std::optional<std::pair<double, double>> range_from_drag(double a, double b, double duration) {
  double start = 0;
  double end = 0;
  if (std::abs(b - a) < 0.1) {
    start = a;
    end = std::min(a + 3, duration);
  } else {
    start = std::min(a, b);
    end = std::max(a, b);
    if (end - start < 0.3) return std::nullopt;
  }
  if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(duration) || !(duration > 0)) return std::nullopt;
  start = std::clamp(start, 0.0, duration);
  end = std::clamp(end, 0.0, duration);
  if (end - start < 0.1) return std::nullopt;
  return std::pair{start, end};
}

}  // namespace marvokel::video_editor
