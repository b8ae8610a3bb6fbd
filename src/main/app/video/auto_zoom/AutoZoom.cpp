#include "app/video/auto_zoom/AutoZoom.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/video/timemap/TimeMap.h"

namespace marvokel::auto_zoom {

namespace {

struct KindConstants {
  double level;
  double weight;
  double lead;
  double tail;
  double transition;
};

constexpr KindConstants constants_of(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::Click:
      return {2.4, 1.0, 0.55, 0.9, 0.6};
    case ActivityKind::Drag:
      return {1.6, 0.8, 0.4, 0.7, 0.9};
    case ActivityKind::Scroll:
      return {1.9, 0.7, 0.35, 0.6, 0.8};
  }
  return {2.4, 1.0, 0.55, 0.9, 0.6};
}

constexpr double kDragExtent = 0.02;
constexpr double kDragHold = 0.5;
constexpr double kScrollJoin = 0.6;
constexpr double kSpeedTimeFloor = 0.35;
constexpr double kJoinSpeed = 0.5;
constexpr double kJoinGap = 1.5;
constexpr double kSpeedCap = 0.7;
constexpr double kLevelStep = 0.05;
constexpr double kMinLevel = 1.4;
constexpr double kShotMergeGap = 0.5;
constexpr double kSplitMargin = 0.25;
constexpr double kFixedFocusExtent = 0.08;

double round_to(double value, double scale) { return std::round(value * scale) / scale; }

double box_extent(double min_x, double max_x, double min_y, double max_y) {
  return std::fmax(max_x - min_x, max_y - min_y);
}

template <typename Box>
double extent_of(const Box& box) {
  return box_extent(box.min_x, box.max_x, box.min_y, box.max_y);
}

template <typename Box>
void widen(Box& box, double x, double y) {
  box.min_x = std::fmin(box.min_x, x);
  box.max_x = std::fmax(box.max_x, x);
  box.min_y = std::fmin(box.min_y, y);
  box.max_y = std::fmax(box.max_y, y);
}

template <typename Box, typename Other>
void widen_box(Box& box, const Other& other) {
  box.min_x = std::fmin(box.min_x, other.min_x);
  box.max_x = std::fmax(box.max_x, other.max_x);
  box.min_y = std::fmin(box.min_y, other.min_y);
  box.max_y = std::fmax(box.max_y, other.max_y);
}

struct PressState {
  double min_x, max_x, min_y, max_y;
  double press_x, press_y;
  double press_time;
};

Activity activity_from_press(const PressState& press, double end, bool held_long) {
  Activity a;
  a.start = press.press_time;
  a.end = end;
  if (extent_of(press) > kDragExtent || held_long) {
    a.kind = ActivityKind::Drag;
    a.min_x = press.min_x;
    a.max_x = press.max_x;
    a.min_y = press.min_y;
    a.max_y = press.max_y;
  } else {
    a.kind = ActivityKind::Click;
    a.min_x = a.max_x = press.press_x;
    a.min_y = a.max_y = press.press_y;
  }
  return a;
}

bool total_less(double a, double b) { return std::strong_order(a, b) < 0; }

ActivityCluster cluster_of(const Activity& a) {
  ActivityCluster c;
  c.activities = {a};
  c.start = a.start;
  c.end = a.end;
  c.min_x = a.min_x;
  c.max_x = a.max_x;
  c.min_y = a.min_y;
  c.max_y = a.max_y;
  c.peak_speed = activity_speed(a);
  return c;
}

struct Shot {
  ActivityCluster cluster;
  double start;
  double end;
};

ActivityKind dominant_kind(const ActivityCluster& cluster) {
  if (cluster.activities.empty()) return ActivityKind::Click;
  std::map<ActivityKind, double> sums;
  ActivityKind dominant = cluster.activities.front().kind;
  for (const auto& a : cluster.activities) {
    sums[a.kind] += constants_of(a.kind).weight;
    if (sums[a.kind] > sums[dominant]) dominant = a.kind;
  }
  return dominant;
}

}  // namespace

double activity_speed(const Activity& activity) {
  return extent_of(activity) / std::fmax(activity.end - activity.start, kSpeedTimeFloor);
}

double cluster_speed(const Activity& a, const Activity& b) {
  const double dx = (b.min_x + b.max_x) / 2 - (a.min_x + a.max_x) / 2;
  const double dy = (b.min_y + b.max_y) / 2 - (a.min_y + a.max_y) / 2;
  return std::hypot(dx, dy) / std::fmax(b.start - a.end, kSpeedTimeFloor);
}

double zoom_level_for_activity(const ActivityCluster& cluster) {
  double weights = 0, weighted = 0;
  for (const auto& a : cluster.activities) {
    const auto k = constants_of(a.kind);
    weights += k.weight;
    weighted += k.weight * k.level;
  }
  if (weights == 0) return 0;
  double level = weighted / weights;
  if (cluster.peak_speed > 0) level = std::fmin(level, kSpeedCap / cluster.peak_speed);
  level = std::round(level / kLevelStep) * kLevelStep;
  return round_to(level, 100);
}

std::pair<double, double> shot_window(const ActivityCluster& cluster, double duration) {
  double lead = 0.55, tail = 0.9;
  if (!cluster.activities.empty()) {
    lead = constants_of(cluster.activities.front().kind).lead;
    tail = constants_of(cluster.activities.back().kind).tail;
  }
  double s = cluster.start - lead;
  double e = cluster.end + tail;
  const double shortfall = s - e + kMinShotLength;
  if (shortfall > 0) {
    e += shortfall / 2;
    s -= shortfall / 2;
  }
  const double length = std::fmin(e - s, duration);
  const double start = std::fmin(std::fmax(s, 0.0), std::fmax(duration - length, 0.0));
  return {start, start + length};
}

std::vector<model::ZoomSegment> generate_segments(const recorder::CursorData& data, std::uint64_t seed) {
  const double duration = data.meta.duration;
  if (data.events.empty() || duration < kMinShotLength) return {};

  auto events = data.events;
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return total_less(a.timestamp, b.timestamp); });

  // Presses and releases.
  std::vector<Activity> activities;
  std::unordered_map<std::string, PressState> presses;
  std::vector<std::string> pressed;
  auto unpress = [&](const std::string& button) {
    pressed.erase(std::find(pressed.begin(), pressed.end(), button));
  };
  for (const auto& ev : events) {
    const std::string button = ev.button.value_or("left");
    if (ev.type == "move") {
      for (auto& [_, press] : presses) widen(press, ev.x, ev.y);
    } else if (ev.type == "down") {
      if (const auto it = presses.find(button); it != presses.end()) {
        const PressState old = it->second;
        presses.erase(it);
        activities.push_back(activity_from_press(old, old.press_time, false));
        unpress(button);
      }
      presses[button] = PressState{ev.x, ev.x, ev.y, ev.y, ev.x, ev.y, ev.timestamp};
      pressed.push_back(button);
    } else if (ev.type == "up") {
      const auto it = presses.find(button);
      if (it == presses.end()) continue;
      PressState press = it->second;
      presses.erase(it);
      unpress(button);
      widen(press, ev.x, ev.y);
      activities.push_back(activity_from_press(press, ev.timestamp, ev.timestamp - press.press_time > kDragHold));
    }
  }
  for (const auto& button : pressed) {
    const PressState& press = presses.at(button);
    activities.push_back(activity_from_press(press, press.press_time, false));
  }

  // Scrolls.
  std::optional<std::size_t> last_scroll;
  for (const auto& ev : events) {
    if (ev.type != "scroll") continue;
    if (last_scroll && ev.timestamp - activities[*last_scroll].end <= kScrollJoin) {
      auto& a = activities[*last_scroll];
      a.end = ev.timestamp;
      widen(a, ev.x, ev.y);
    } else {
      activities.push_back(Activity{ev.timestamp, ev.timestamp, ev.x, ev.x, ev.y, ev.y, ActivityKind::Scroll});
      last_scroll = activities.size() - 1;
    }
  }

  // Clusters.
  std::stable_sort(activities.begin(), activities.end(),
                   [](const Activity& a, const Activity& b) { return total_less(a.start, b.start); });
  std::vector<ActivityCluster> clusters;
  for (const auto& a : activities) {
    if (!clusters.empty() && !clusters.back().activities.empty()) {
      auto& c = clusters.back();
      const double speed = cluster_speed(c.activities.back(), a);
      if (speed <= kJoinSpeed && a.start - c.end <= kJoinGap) {
        c.activities.push_back(a);
        c.end = std::fmax(c.end, a.end);
        widen_box(c, a);
        c.peak_speed = std::fmax(std::fmax(c.peak_speed, speed), activity_speed(a));
        continue;
      }
    }
    clusters.push_back(cluster_of(a));
  }
  std::erase_if(clusters, [](const ActivityCluster& c) { return zoom_level_for_activity(c) < kMinLevel; });

  // Shots.
  std::vector<Shot> shots;
  for (auto& cluster : clusters) {
    const auto [s, e] = shot_window(cluster, duration);
    if (shots.empty() || s - shots.back().end >= kShotMergeGap) {
      shots.push_back({std::move(cluster), s, e});
      continue;
    }
    Shot& prev = shots.back();
    ActivityCluster merged = prev.cluster;
    merged.activities.insert(merged.activities.end(), cluster.activities.begin(), cluster.activities.end());
    merged.start = std::fmin(prev.cluster.start, cluster.start);
    merged.end = std::fmax(prev.cluster.end, cluster.end);
    widen_box(merged, cluster);
    double link = 0;
    if (!prev.cluster.activities.empty() && !cluster.activities.empty()) {
      link = cluster_speed(prev.cluster.activities.back(), cluster.activities.front());
    }
    merged.peak_speed = std::fmax(std::fmax(prev.cluster.peak_speed, cluster.peak_speed), link);
    if (zoom_level_for_activity(merged) >= kMinLevel) {
      const auto [ms, me] = shot_window(merged, duration);
      prev = Shot{std::move(merged), ms, me};
      continue;
    }
    const double mid = (prev.cluster.end + cluster.start) / 2;
    prev.end = std::fmin(prev.end, mid - kSplitMargin);
    const double this_start = std::fmax(s, mid + kSplitMargin);
    if (prev.end - prev.start < kMinShotLength) shots.pop_back();
    if (e - this_start < kMinShotLength) continue;
    shots.push_back({std::move(cluster), this_start, e});
  }

  std::vector<model::ZoomSegment> segments;
  segments.reserve(shots.size());
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const auto& shot = shots[i];
    const double transition = constants_of(dominant_kind(shot.cluster)).transition;
    model::ZoomSegment seg;
    seg.id = std::string(kAutoZoomIdPrefix) + std::to_string(i) + "-" + std::to_string(seed);
    seg.start_time = round_to(shot.start, 100);
    seg.end_time = round_to(shot.end, 100);
    seg.zoom_level = zoom_level_for_activity(shot.cluster);
    seg.transition_in_duration = transition;
    seg.transition_out_duration = transition;
    if (extent_of(shot.cluster) <= kFixedFocusExtent) {
      seg.target_mode = "manual";
      seg.focus_point = model::FocusPoint{round_to((shot.cluster.min_x + shot.cluster.max_x) / 2, 10000),
                                          round_to((shot.cluster.min_y + shot.cluster.max_y) / 2, 10000)};
    }
    segments.push_back(std::move(seg));
  }
  return segments;
}

std::vector<model::ZoomSegment> manual_segments(std::span<const model::ZoomSegment> segments) {
  std::vector<model::ZoomSegment> kept;
  for (const auto& seg : segments) {
    if (!std::string_view(seg.id).starts_with(kAutoZoomIdPrefix)) kept.push_back(seg);
  }
  return kept;
}

recorder::CursorData cursor_on_timeline(const recorder::CursorData& data, std::span<const model::Segment> clips,
                                        double timeline_duration) {
  recorder::CursorData moved = data;
  moved.meta.duration = timeline_duration;
  const video_export::TimeMap map = video_export::build_time_map(clips);
  moved.events.clear();
  for (const recorder::CursorEvent& event : data.events) {
    const auto output = clips.empty() ? std::optional<double>(event.timestamp)
                                      : video_export::source_to_output_time(map, event.timestamp);
    if (!output || !(*output < timeline_duration)) continue;
    moved.events.push_back(event);
    moved.events.back().timestamp = *output;
  }
  return moved;
}

std::vector<model::ZoomSegment> generate_for_timeline(const recorder::CursorData& data,
                                                      std::span<const model::Segment> clips,
                                                      std::optional<double> source_duration, std::uint64_t seed) {
  const double length = model::timeline_duration(clips, source_duration.value_or(data.meta.duration));
  return generate_segments(cursor_on_timeline(data, clips, length), seed);
}

}  // namespace marvokel::auto_zoom
