#include "app/video/composition/zoom/ZoomMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/video/composition/cursor/CursorTrack.h"

namespace marvokel::composition {

namespace {
constexpr double kFollowStep = 0.1;
constexpr double kFocusScanStep = 1.0 / 30.0;
constexpr double kEdgeMargin = 0.05;
constexpr double kDeadZone = 0.25;
constexpr double kDeadZoneDamping = 0.8;
constexpr double kOutsideSmoothing = 0.27;
constexpr double kEdgeSmoothing = 0.5;
constexpr double kMinSmoothingTime = 0.04;

double clamp_to(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }
}  // namespace

double ease_in_out_quad(double x) {
  if (x < 0.5) return 2 * x * x;
  const double k = 2 - 2 * x;
  return 1 - k * k / 2;
}

ZoomState zoom_state_at(std::span<const model::ZoomSegment> segments, double tl, double default_in,
                        double default_out) {
  ZoomState state;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto& seg = segments[i];
    if (!(seg.start_time <= tl && tl <= seg.end_time)) continue;
    const double s = seg.start_time, e = seg.end_time, z = seg.zoom_level;
    const double tin = seg.transition_in_duration.value_or(default_in);
    const double tout = seg.transition_out_duration.value_or(default_out);
    const double half = (e - s) / 2;
    state.segment = i;
    state.active = true;
    state.in_duration = std::isnan(half) ? tin : std::min(tin, half);
    state.out_duration = std::isnan(half) ? tout : std::min(tout, half);
    if (tl - s < state.in_duration) {
      const double m = (tl - s) / state.in_duration;
      state.zooming_in = true;
      state.in_progress = m;
      state.level = ease_in_out_quad(m) * (z - 1) + 1;
    } else if (e - tl < state.out_duration) {
      const double d = (e - tl) / state.out_duration;
      state.zooming_out = true;
      state.level = ease_in_out_quad(d) * (z - 1) + 1;
      state.out_progress = ease_in_out_quad(1 - d);
    } else {
      state.level = z;
    }
    return state;
  }
  return state;
}

DampStep smooth_damp(double current, double target, double velocity, double smoothing_time) {
  const double omega = 2 / smoothing_time;
  const double x = kFollowStep * omega;
  const double k = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
  const double max_change = 2 * smoothing_time;
  const double change = clamp_to(current - target, -max_change, max_change);
  const double temp = (velocity + omega * change) * kFollowStep;
  double value = target + (change + temp) * k;
  double new_velocity = (velocity - omega * temp) * k;
  if ((target - current > 0) == (value > target)) {
    value = target;
    new_velocity = (target - current) / kFollowStep;
  }
  return {value, new_velocity};
}

double catmull_rom(double p0, double p1, double p2, double p3, double u) {
  return 0.5 * (2 * p1 + (p2 - p0) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u +
                (3 * p1 - p0 - 3 * p2 + p3) * u * u * u);
}

ZoomOffsets blend_zoom_offsets(const ZoomState& state, ZoomOffsets offsets, double f, double level) {
  const double fc = 1 / level;
  const double maxc = 1 - fc;
  if (state.zooming_in) {
    const double k = ease_in_out_quad(state.in_progress);
    return {clamp_to(offsets.x * (fc / f) * k, 0, maxc), clamp_to(offsets.y * (fc / f) * k, 0, maxc)};
  }
  if (state.zooming_out) {
    const double cx = offsets.x + f / 2;
    const double cy = offsets.y + f / 2;
    return {clamp_to((0.5 - cx) * state.out_progress + cx - fc / 2, 0, maxc),
            clamp_to((0.5 - cy) * state.out_progress + cy - fc / 2, 0, maxc)};
  }
  return {clamp_to(offsets.x, 0, maxc), clamp_to(offsets.y, 0, maxc)};
}

bool optional_str_equals(const std::optional<std::string>& value, std::string_view text) {
  return value.has_value() && *value == text;
}

std::optional<NormPoint> cursor_position_at(std::span<const recorder::CursorEvent> events,
                                            std::span<const video_export::TimeMapEntry> time_map, double tl) {
  const auto source = video_export::output_to_source_time(time_map, tl);
  if (!source) return std::nullopt;
  const auto bracket = bracket_cursor_events(events, *source);
  if (!bracket) return std::nullopt;
  const auto p = interpolate_cursor(events, *bracket, *source);
  return NormPoint{p.x, p.y};
}

ZoomOffsets initial_follow_focus(std::span<const recorder::CursorEvent> events,
                                 std::span<const video_export::TimeMapEntry> time_map, double start, double end,
                                 double f, double in_duration) {
  std::optional<NormPoint> first;
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (long i = 0;; ++i) {
    const double w = static_cast<double>(i) * kFocusScanStep;
    if (!(w <= end - start)) break;
    const auto p = cursor_position_at(events, time_map, start + w);
    if (!p) continue;
    if (!first) {
      first = p;
      min_x = max_x = p->x;
      min_y = max_y = p->y;
    } else {
      min_x = std::min(min_x, p->x);
      max_x = std::max(max_x, p->x);
      min_y = std::min(min_y, p->y);
      max_y = std::max(max_y, p->y);
    }
  }
  if (!first) return {0.5, 0.5};
  const double h = f / 2;
  const auto settled = cursor_position_at(events, time_map, start + in_duration);
  const NormPoint fallback = settled.value_or(*first);
  const double cx = (max_x - min_x <= h) ? (min_x + max_x) / 2 : fallback.x;
  const double cy = (max_y - min_y <= h) ? (min_y + max_y) / 2 : fallback.y;
  return {clamp_to(cx - h, 0, 1 - f), clamp_to(cy - h, 0, 1 - f)};
}

std::vector<FollowSample> follow_path(std::span<const recorder::CursorEvent> events,
                                      std::span<const video_export::TimeMapEntry> time_map,
                                      const FollowInputs& in) {
  const double f = in.f;
  const double max_offset = 1 - f;
  double ox = clamp_to(in.initial.x, 0, max_offset);
  double oy = clamp_to(in.initial.y, 0, max_offset);
  double vx = 0, vy = 0;
  std::vector<FollowSample> samples{{in.start, ox, oy}};

  const double steps = std::ceil((in.end - in.start) / kFollowStep);
  std::uint64_t n = 0;
  if (steps >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
    n = std::numeric_limits<std::uint64_t>::max();
  } else if (steps > 0) {
    n = static_cast<std::uint64_t>(steps);
  }
  const double margin = kEdgeMargin * f;
  const double dead = kDeadZone * f;
  for (std::uint64_t i = 1; i <= n; ++i) {
    const double t = in.start + kFollowStep * static_cast<double>(i);
    if (t > in.end) break;
    const double q = std::min(t + in.look_ahead, in.end);
    const auto p = cursor_position_at(events, time_map, q);
    if (!p) {
      samples.push_back({t, ox, oy});
      continue;
    }
    const double px = p->x, py = p->y;
    const bool outside = px < ox || py < oy || px > ox + f || py > oy + f;
    const bool near_edge =
        px < ox + margin || px > ox + f - margin || py < oy + margin || py > oy + f - margin;
    const bool in_dead_zone = ox + dead <= px && px <= ox + f - dead && oy + dead <= py && py <= oy + f - dead;
    if (in_dead_zone) {
      vx *= kDeadZoneDamping;
      vy *= kDeadZoneDamping;
    } else {
      double st = in.follow_smoothness;
      if (outside) {
        st = in.follow_smoothness * kOutsideSmoothing;
      } else if (near_edge) {
        st = in.follow_smoothness * kEdgeSmoothing;
      }
      st = std::max(st, kMinSmoothingTime);
      double target_x = ox;
      if (px < ox + dead) {
        target_x = px - dead;
      } else if (px > ox + f - dead) {
        target_x = px - f + dead;
      }
      double target_y = oy;
      if (py < oy + dead) {
        target_y = py - dead;
      } else if (py > oy + f - dead) {
        target_y = py - f + dead;
      }
      target_x = clamp_to(target_x, 0, max_offset);
      target_y = clamp_to(target_y, 0, max_offset);
      const auto sx = smooth_damp(ox, target_x, vx, st);
      const auto sy = smooth_damp(oy, target_y, vy, st);
      ox = sx.value;
      vx = sx.velocity;
      oy = sy.value;
      vy = sy.velocity;
    }
    samples.push_back({t, clamp_to(ox, 0, max_offset), clamp_to(oy, 0, max_offset)});
  }
  return samples;
}

ZoomOffsets sample_follow_path(std::span<const FollowSample> samples, double tq, double f) {
  const double max_offset = 1 - f;
  if (samples.empty()) return {0, 0};
  auto clamped = [&](double x, double y) { return ZoomOffsets{clamp_to(x, 0, max_offset), clamp_to(y, 0, max_offset)}; };
  if (tq <= samples.front().time) return clamped(samples.front().offset_x, samples.front().offset_y);
  if (tq >= samples.back().time) return clamped(samples.back().offset_x, samples.back().offset_y);
  // First sample later than tq; its predecessor is lo.
  const auto it = std::upper_bound(samples.begin(), samples.end(), tq,
                                   [](double t, const FollowSample& s) { return t < s.time; });
  const auto hi = static_cast<std::size_t>(it - samples.begin());
  const std::size_t lo = hi - 1;
  const auto& a = samples[lo];
  const auto& b = samples[hi];
  const double u = (tq - a.time) / (b.time - a.time);
  const auto& p0 = samples[lo == 0 ? 0 : lo - 1];
  const auto& p3 = samples[std::min(hi + 1, samples.size() - 1)];
  return clamped(catmull_rom(p0.offset_x, a.offset_x, b.offset_x, p3.offset_x, u),
                 catmull_rom(p0.offset_y, a.offset_y, b.offset_y, p3.offset_y, u));
}

ZoomView zoom_view_at(const ZoomInputs& inputs, FocusCache& focus_cache, FollowPathCache& follow_paths, double tl) {
  ZoomView view;
  if (inputs.segments.empty() || inputs.settings == nullptr) return view;
  const auto& settings = *inputs.settings;
  view.state = zoom_state_at(inputs.segments, tl, settings.transition_in_duration, settings.transition_out_duration);
  const auto& state = view.state;
  if (!state.active || state.level == 1 || !state.segment) return view;

  const auto& seg = inputs.segments[*state.segment];
  const double f = 1 / seg.zoom_level;
  const double max_offset = 1 - f;
  ZoomOffsets offsets;
  const bool has_cursor = inputs.cursor_data != nullptr && !inputs.cursor_data->events.empty();
  if (optional_str_equals(seg.target_mode, "manual")) {
    const auto focus = seg.focus_point.value_or(model::FocusPoint{0.5, 0.5});
    offsets = {clamp_to(focus.x - f / 2, 0, max_offset), clamp_to(focus.y - f / 2, 0, max_offset)};
  } else if (!has_cursor) {
    const double centred = clamp_to(0.5 - f / 2, 0, max_offset);
    offsets = {centred, centred};
  } else {
    const auto events = std::span<const recorder::CursorEvent>(inputs.cursor_data->events);
    ZoomOffsets initial;
    auto focus_it = focus_cache.find(seg.id);
    if (focus_it != focus_cache.end() && focus_it->second.f == f && focus_it->second.in_duration == state.in_duration) {
      initial = focus_it->second.initial;
    } else {
      initial = initial_follow_focus(events, inputs.time_map, seg.start_time, seg.end_time, f, state.in_duration);
      focus_cache[seg.id] = CachedFocus{initial, f, state.in_duration};
    }
    const FollowInputs follow{seg.start_time, seg.end_time, f, settings.follow_smoothness, settings.look_ahead,
                              initial};
    auto path_it = follow_paths.find(seg.id);
    const bool path_valid = path_it != follow_paths.end() && path_it->second.f == f &&
                            path_it->second.follow_smoothness == follow.follow_smoothness &&
                            path_it->second.look_ahead == follow.look_ahead &&
                            path_it->second.initial.x == initial.x && path_it->second.initial.y == initial.y;
    if (!path_valid) {
      CachedFollowPath cached{follow_path(events, inputs.time_map, follow), f, follow.follow_smoothness,
                              follow.look_ahead, initial};
      path_it = follow_paths.insert_or_assign(seg.id, std::move(cached)).first;
    }
    const double tq = state.zooming_out ? seg.end_time - state.out_duration : tl;
    offsets = sample_follow_path(path_it->second.samples, tq, f);
  }

  view.computed = true;
  view.level = state.level;
  view.offsets = blend_zoom_offsets(state, offsets, f, state.level);
  view.tx = -view.offsets.x * inputs.source_width * view.level;
  view.ty = -view.offsets.y * inputs.source_height * view.level;
  return view;
}

}  // namespace marvokel::composition
