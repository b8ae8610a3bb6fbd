#include "app/video/composition/cursor/CursorTrack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marvokel::composition {

namespace {
constexpr double kMovementThreshold = 0.002;
constexpr double kIdleFade = 0.5;
constexpr std::ptrdiff_t kSmoothingBefore = 20;
constexpr std::ptrdiff_t kSmoothingAfter = 10;

// Events sharing a timestamp are one sighting of the pointer, the last of
// them where it was: the recorder writes everything it saw before the
// movie's first frame at 0, in the order seen, so the first of those is
// where the pointer was when the recording was started, not when the movie
// began.
bool superseded(std::span<const recorder::CursorEvent> events, std::size_t i) {
  return i + 1 < events.size() && events[i + 1].timestamp == events[i].timestamp;
}

std::size_t last_at_same_time(std::span<const recorder::CursorEvent> events, std::size_t i) {
  while (superseded(events, i)) ++i;
  return i;
}
}  // namespace

std::optional<EventBracket> bracket_cursor_events(std::span<const recorder::CursorEvent> events, double time) {
  if (events.empty()) return std::nullopt;
  const auto it = std::partition_point(events.begin(), events.end(),
                                       [time](const recorder::CursorEvent& e) { return e.timestamp < time; });
  const auto i = static_cast<std::size_t>(it - events.begin());
  if (i == events.size()) return EventBracket{i - 1, i - 1};
  const std::size_t hi = last_at_same_time(events, i);
  if (events[i].timestamp == time || i == 0) return EventBracket{hi, hi};
  return EventBracket{i - 1, hi};
}

CursorXY interpolate_cursor(std::span<const recorder::CursorEvent> events, EventBracket bracket, double time) {
  const auto& a = events[bracket.lo];
  const auto& b = events[bracket.hi];
  if (bracket.lo == bracket.hi || a.timestamp == b.timestamp) return {a.x, a.y};
  const double k = (time - a.timestamp) / (b.timestamp - a.timestamp);
  return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k};
}

std::optional<CursorState> cursor_state_at(std::span<const recorder::CursorEvent> events, double u,
                                           double smoothing) {
  const auto bracket = bracket_cursor_events(events, u);
  if (!bracket) return std::nullopt;
  auto [x, y] = interpolate_cursor(events, *bracket, u);

  if (smoothing > 0) {
    const double e = 0.1 * smoothing + 0.05;
    const double sigma = e / 2;
    const auto n = static_cast<std::ptrdiff_t>(events.size());
    const auto lo = static_cast<std::ptrdiff_t>(bracket->lo);
    double sum_w = 0, sum_x = 0, sum_y = 0;
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(lo - kSmoothingBefore, 0);
         i <= std::min(lo + kSmoothingAfter, n - 1); ++i) {
      if (superseded(events, static_cast<std::size_t>(i))) continue;
      const auto& ev = events[static_cast<std::size_t>(i)];
      const double r = ev.timestamp;
      if (!(r >= u - e && r <= u + e / 2)) continue;
      const double w = std::exp(-((r - u) * (r - u)) / (2 * sigma * sigma));
      sum_w += w;
      sum_x += w * ev.x;
      sum_y += w * ev.y;
    }
    if (sum_w != 0) {
      x += (sum_x / sum_w - x) * smoothing;
      y += (sum_y / sum_w - y) * smoothing;
    }
  }

  CursorState state;
  state.x = x;
  state.y = y;
  state.kind = "arrow";
  std::optional<double> click_start;
  std::optional<double> last_down;
  for (const auto& ev : events) {
    if (!(ev.timestamp <= u)) break;
    if (ev.cursor) state.kind = *ev.cursor;
    if (ev.type == "down") {
      if (!(last_down && ev.timestamp - *last_down < kDoubleClickWindow)) click_start = ev.timestamp;
      last_down = ev.timestamp;
    }
  }
  if (click_start && u - *click_start <= kPressAnimation) {
    state.click_progress = 1 - (u - *click_start) / kPressAnimation;
  }
  return state;
}

double idle_opacity(std::span<const recorder::CursorEvent> events, double u, double timeout) {
  double last_activity = 0;
  for (const auto& ev : events) {
    if (!(ev.timestamp <= u)) continue;
    if (ev.type == "move" || ev.type == "down" || ev.type == "up") last_activity = ev.timestamp;
  }
  bool moved = false;
  for (std::size_t i = 1; i < events.size(); ++i) {
    const auto& ev = events[i];
    if (!(ev.timestamp <= u && ev.timestamp >= u - timeout - kIdleFade)) continue;
    const auto& prev = events[i - 1];
    if (std::hypot(ev.x - prev.x, ev.y - prev.y) > kMovementThreshold) {
      moved = true;
      last_activity = ev.timestamp;
    }
  }
  if (u > timeout && !moved) return 0;
  const double idle = u - last_activity;
  if (idle <= timeout) return 1;
  return std::max(1 - std::min(2 * (idle - timeout), 1.0), 0.0);
}

double press_scale(bool show_click_highlight, double click_progress) {
  if (!show_click_highlight || !(click_progress > 0)) return 1;
  const double d = std::sin(std::numbers::pi * click_progress);
  return 1 - 0.3 * d * d * (3 - 2 * d);
}

double cursor_draw_size(double size_percent, double source_height, double recording_area_height) {
  double rho = 1;
  if (std::isnormal(recording_area_height) && recording_area_height > 0) rho = source_height / recording_area_height;
  return size_percent / 100 * 49 * std::min(2.5, std::max(1.0, rho));
}

}  // namespace marvokel::composition
