#include "app/windows/video_editor/model/TimelineEdits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace marvokel::edit {
namespace {

template <typename Item>
bool id_exists(const std::vector<Item>& items, std::string_view id) {
  return std::any_of(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
}

// Own start and end of an item: source times for clips, output times otherwise.
double item_start(const model::Segment& s) { return s.original_start; }
double item_end(const model::Segment& s) { return s.original_end; }
template <typename Item>
double item_start(const Item& item) {
  return item.start_time;
}
template <typename Item>
double item_end(const Item& item) {
  return item.end_time;
}

template <typename Item>
std::string split_id(const std::vector<Item>& items, const std::string& old_id, double t) {
  const std::string base = fmt::format("{}-{}", old_id, split_milliseconds(t));
  if (!id_exists(items, base)) return base;
  for (unsigned long long n = 1;; ++n) {
    std::string candidate = fmt::format("{}-{}", base, n);
    if (!id_exists(items, candidate)) return candidate;
  }
}

// The index of the first item that may be cut at t, or none.
template <typename Item>
std::optional<std::size_t> split_target(const std::vector<Item>& items, double t, double margin) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const double start = item_start(items[i]);
    const double end = item_end(items[i]);
    if (end - t >= margin && t - start >= margin && start < t && t < end) return i;
  }
  return std::nullopt;
}

// Cuts the first fitting item; `cut` shortens the original and starts the copy.
template <typename Item, typename Cut>
bool split_list(std::vector<Item>& items, double t, double margin, Cut cut) {
  const auto index = split_target(items, t, margin);
  if (!index) return false;
  Item copy = items[*index];
  copy.id = split_id(items, items[*index].id, t);
  cut(items[*index], copy);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(*index) + 1, std::move(copy));
  return true;
}

template <typename Item>
bool remap_item(const RemapContext& c, Item& item, double min_length) {
  double a = item.start_time;
  double b = item.end_time;
  if (a >= c.old_end) {
    a += c.delta;
    b += c.delta;
  } else if (c.old_length > 0 && b > c.clip_start) {
    const double scale = c.new_length / c.old_length;
    if (a >= c.clip_start) a = (std::min(a, c.old_end) - c.clip_start) * scale + c.clip_start;
    if (b > c.old_end) b += c.delta;
    else b = (std::max(b, c.clip_start) - c.clip_start) * scale + c.clip_start;
  }
  const double clipped_end = std::min(b, c.new_duration);
  if (!(a < c.new_duration) || clipped_end - a < min_length) return false;
  item.start_time = a;
  item.end_time = clipped_end;
  return true;
}

template <typename Item>
bool clamp_item(Item& item, double duration, double min_length) {
  const double end = std::isnan(duration) ? item.end_time : std::min(item.end_time, duration);
  if (!(item.start_time < duration) || end - item.start_time < min_length) return false;
  item.end_time = end;
  return true;
}

template <typename Item, typename Clamp>
bool clamp_list(std::vector<Item>& items, double duration, Clamp clamp) {
  if (!std::isfinite(duration) || duration <= 0) return false;
  const bool outside = std::any_of(items.begin(), items.end(), [&](const Item& item) {
    return item.start_time >= duration || item.end_time > duration;
  });
  if (!outside) return false;
  std::vector<Item> kept;
  kept.reserve(items.size());
  for (Item& item : items)
    if (clamp(item, duration)) kept.push_back(std::move(item));
  items = std::move(kept);
  return true;
}

template <typename Item, typename Remap>
void remap_list(std::vector<Item>& items, const RemapContext& context, Remap remap) {
  std::vector<Item> kept;
  kept.reserve(items.size());
  for (Item& item : items)
    if (remap(context, item)) kept.push_back(std::move(item));
  items = std::move(kept);
}

}  // namespace

bool segment_id_exists(const std::vector<model::Segment>& items, std::string_view id) { return id_exists(items, id); }
bool zoom_id_exists(const std::vector<model::ZoomSegment>& items, std::string_view id) { return id_exists(items, id); }
bool camera_id_exists(const std::vector<model::CameraSegment>& items, std::string_view id) {
  return id_exists(items, id);
}
bool drawing_id_exists(const std::vector<model::DrawingSegment>& items, std::string_view id) {
  return id_exists(items, id);
}
bool music_id_exists(const std::vector<model::MusicTrack>& items, std::string_view id) { return id_exists(items, id); }

long long split_milliseconds(double t) {
  const double ms = std::round(t * 1000);
  if (std::isnan(ms)) return 0;
  // Doubles at the type's edges: 2^63 itself is out of range.
  constexpr double kLimit = 9223372036854775808.0;
  if (ms >= kLimit) return std::numeric_limits<long long>::max();
  if (ms < -kLimit) return std::numeric_limits<long long>::min();
  return static_cast<long long>(ms);
}

void split_segments_at(std::vector<model::Segment>& clips, double source_time) {
  split_list(clips, source_time, kSplitMargin, [t = source_time](model::Segment& first, model::Segment& second) {
    first.original_end = t;
    first.trim_max_end = t;
    second.original_start = t;
    second.trim_min_start = t;
  });
}

void split_zoom_segments_at(std::vector<model::ZoomSegment>& items, double t) {
  split_list(items, t, kSplitMargin, [t](model::ZoomSegment& first, model::ZoomSegment& second) {
    first.end_time = t;
    second.start_time = t;
  });
}

void split_camera_segments_at(std::vector<model::CameraSegment>& items, double t) {
  split_list(items, t, kSplitMargin, [t](model::CameraSegment& first, model::CameraSegment& second) {
    first.end_time = t;
    second.start_time = t;
  });
}

bool split_drawing_segment_at(std::vector<model::DrawingSegment>& items, double t) {
  return split_list(items, t, kDrawingSplitMargin, [t](model::DrawingSegment& first, model::DrawingSegment& second) {
    first.end_time = t;
    second.start_time = t;
  });
}

bool split_music_track_at(std::vector<model::MusicTrack>& items, double t) {
  return split_list(items, t, kSplitMargin, [t](model::MusicTrack& first, model::MusicTrack& second) {
    // The source range follows the cut at the clip's own speed.
    first.trim_end = first.trim_end + (first.end_time - t) * first.speed;
    first.end_time = t;
    second.trim_start = second.trim_start + (t - second.start_time) * second.speed;
    second.start_time = t;
  });
}

double stepped_speed(double current, int step) {
  std::size_t index = kSpeedSteps.size();
  for (std::size_t i = 0; i < kSpeedSteps.size(); ++i) {
    if (std::abs(kSpeedSteps[i] - current) < kSpeedMatchTolerance) {
      index = i;
      break;
    }
  }
  if (index == kSpeedSteps.size()) {
    index = 0;
    double best = std::abs(kSpeedSteps[0] - current);
    for (std::size_t i = 1; i < kSpeedSteps.size(); ++i) {
      const double distance = std::abs(kSpeedSteps[i] - current);
      if (distance < best) {
        best = distance;
        index = i;
      }
    }
  }
  const long long next = std::clamp<long long>(static_cast<long long>(index) + step, 0,
                                               static_cast<long long>(kSpeedSteps.size()) - 1);
  return kSpeedSteps[static_cast<std::size_t>(next)];
}

bool remap_zoom_segment(const RemapContext& context, model::ZoomSegment& item) {
  return remap_item(context, item, kMinTrackItemLength);
}
bool remap_camera_segment(const RemapContext& context, model::CameraSegment& item) {
  return remap_item(context, item, kMinTrackItemLength);
}
bool remap_drawing_segment(const RemapContext& context, model::DrawingSegment& item) {
  return remap_item(context, item, kMinDrawingLength);
}

bool step_clip_speed(model::VideoEditorState& state, std::string_view clip_id, int step, double edited_duration) {
  auto& clips = state.segments;
  const auto it = std::find_if(clips.begin(), clips.end(), [&](const model::Segment& s) { return s.id == clip_id; });
  if (it == clips.end()) return false;
  const double speed = stepped_speed(it->speed.value_or(1.0), step);
  if (!std::isfinite(edited_duration) || !std::isfinite(speed) || speed <= 0) return false;

  const double before = total_output_duration(std::span<const model::Segment>(clips.data(), it - clips.begin()));
  const double old_length = it->output_duration().first;
  const double new_length = std::max(it->original_end - it->original_start, 0.0) / std::max(speed, kSpeedFloor);
  it->speed = speed;

  const RemapContext context{
      .old_end = before + old_length,
      .delta = new_length - old_length,
      .clip_start = before,
      .old_length = old_length,
      .new_length = new_length,
      .new_duration = edited_duration + new_length - old_length,
  };
  remap_list(state.zoom_segments, context, remap_zoom_segment);
  remap_list(state.camera_segments, context, remap_camera_segment);
  remap_list(state.drawing_segments, context, remap_drawing_segment);
  return true;
}

bool clamp_zoom_segment(model::ZoomSegment& item, double duration) {
  return clamp_item(item, duration, kMinTrackItemLength);
}
bool clamp_camera_segment(model::CameraSegment& item, double duration) {
  return clamp_item(item, duration, kMinTrackItemLength);
}
bool clamp_drawing_segment(model::DrawingSegment& item, double duration) {
  return clamp_item(item, duration, kMinDrawingLength);
}

bool clamp_zoom_segments(std::vector<model::ZoomSegment>& items, double duration) {
  return clamp_list(items, duration, clamp_zoom_segment);
}
bool clamp_camera_segments(std::vector<model::CameraSegment>& items, double duration) {
  return clamp_list(items, duration, clamp_camera_segment);
}
bool clamp_drawing_segments(std::vector<model::DrawingSegment>& items, double duration) {
  return clamp_list(items, duration, clamp_drawing_segment);
}

void trim_clip_edge(std::vector<model::Segment>& clips, std::string_view clip_id, ClipEdge edge, double pointer_time) {
  double offset = 0;
  for (model::Segment& clip : clips) {
    const auto [length, speed] = clip.output_duration();
    if (clip.id != clip_id) {
      offset += length;
      continue;
    }
    const double source = (pointer_time - offset) * speed + clip.original_start;
    if (edge == ClipEdge::Start) {
      clip.original_start = std::max(std::min(source, clip.original_end - kMinClipSource), clip.trim_min_start);
    } else {
      const double limit = std::max(clip.trim_max_end, clip.original_end);
      clip.original_end = std::max(std::min(source, limit), clip.original_start + kMinClipSource);
    }
    return;
  }
}

namespace {

template <typename Item>
bool set_range(std::vector<Item>& items, std::string_view id, double start, double end, double duration,
               bool exclusive) {
  const auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
  if (it == items.end()) return false;
  const double a = std::clamp(start, 0.0, std::max(duration - kMinRangeLength, 0.0));
  const double b = std::clamp(end, a + kMinRangeLength, std::max(duration, a + kMinRangeLength));
  if (std::isnan(a) || std::isnan(b)) return false;
  if (exclusive && overlaps_other(items, id, a, b)) return false;
  if (it->start_time == a && it->end_time == b) return false;
  it->start_time = a;
  it->end_time = b;
  return true;
}

}  // namespace

bool set_zoom_segment_range(std::vector<model::ZoomSegment>& items, std::string_view id, double start, double end,
                            double duration) {
  return set_range(items, id, start, end, duration, true);
}
bool set_camera_segment_range(std::vector<model::CameraSegment>& items, std::string_view id, double start, double end,
                              double duration) {
  return set_range(items, id, start, end, duration, true);
}
bool set_drawing_segment_range(std::vector<model::DrawingSegment>& items, std::string_view id, double start,
                               double end, double duration) {
  return set_range(items, id, start, end, duration, false);
}
bool set_music_track_range(std::vector<model::MusicTrack>& items, std::string_view id, double start, double end,
                           double duration) {
  return set_range(items, id, start, end, duration, false);
}

}  // namespace marvokel::edit
