#include "app/video/composition/camera/CameraBubble.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/render/Shapes.h"
#include "app/video/composition/Background.h"

namespace marvokel::composition {
namespace {

double size_percent(std::string_view size) {
  if (size == "small") return 15;
  if (size == "large") return 25;
  return 20;
}

double shape_ratio(std::string_view shape) {
  if (shape == "rectangle") return 0.75;
  if (shape == "vertical") return 4.0 / 3.0;
  return 1;
}

bool hit_at(std::span<const recorder::CursorEvent> events, double v, const CameraRect& rect,
            const CameraZoomView& view, double width, double height, bool& has_position) {
  const auto p = camera_position_at(events, v);
  has_position = p.has_value();
  return p && point_in_camera_rect(rect, to_zoomed_view(view, *p), width, height);
}

}  // namespace

CameraRect camera_rect(const model::CameraStyle& style, int zoom_flag, double W, double H, double zoom_level) {
  const double base = std::round(std::fmax(W, H) * size_percent(style.size) / 100);
  double k = 1;
  if (zoom_flag != kCameraIgnoreZoom && zoom_level > 1) k = std::max(1 - 0.35 * (zoom_level - 1), 0.5);
  CameraRect rect;
  rect.width = base * k;
  rect.height = std::round(base * shape_ratio(style.shape)) * k;

  std::string_view vertical = "bottom", horizontal = "right";
  const std::string_view position = style.position;
  if (const auto dash = position.find('-'); dash != std::string_view::npos) {
    vertical = position.substr(0, dash);
    horizontal = position.substr(dash + 1);
  }
  const double margin = std::fmin(W, H) * style.padding / 100;
  if (horizontal == "left") {
    rect.x = margin;
  } else if (horizontal == "center") {
    rect.x = W / 2 - rect.width / 2;
  } else {
    rect.x = W - rect.width - margin;
  }
  if (vertical == "top") {
    rect.y = margin;
  } else if (vertical == "middle") {
    rect.y = H / 2 - rect.height / 2;
  } else {
    rect.y = H - rect.height - margin;
  }
  rect.radius = style.border_radius / 100 * std::fmin(rect.width, rect.height) / 2;
  return rect;
}

std::optional<NormalizedPoint> camera_position_at(std::span<const recorder::CursorEvent> events, double time) {
  if (events.empty()) return std::nullopt;
  // The last event with timestamp <= time.
  const auto after = std::upper_bound(events.begin(), events.end(), time,
                                      [](double t, const recorder::CursorEvent& e) { return t < e.timestamp; });
  if (after == events.begin()) return NormalizedPoint{events.front().x, events.front().y};
  if (after == events.end()) return NormalizedPoint{events.back().x, events.back().y};
  const recorder::CursorEvent& a = *(after - 1);
  const recorder::CursorEvent& b = *after;
  const double span = b.timestamp - a.timestamp;
  if (!(span > 0)) return NormalizedPoint{a.x, a.y};
  const double u = (time - a.timestamp) / span;
  return NormalizedPoint{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
}

NormalizedPoint to_zoomed_view(const CameraZoomView& view, NormalizedPoint p) {
  if (!view.active || view.level == 1) return p;
  return {(p.x - view.offset_x) * view.level, (p.y - view.offset_y) * view.level};
}

bool point_in_camera_rect(const CameraRect& r, NormalizedPoint p, double W, double H) {
  return p.y >= r.y / H - 0.05 && p.x >= r.x / W - 0.05 && p.x <= (r.x + r.width) / W + 0.05 &&
         p.y <= (r.y + r.height) / H + 0.05;
}

double camera_opacity(const std::optional<recorder::CursorData>& cursor, std::span<const video_export::TimeMapEntry> map,
                      double tl, const CameraRect& rect, const CameraZoomView& view, double W, double H) {
  if (!cursor || cursor->events.empty()) return 1;
  const auto source = video_export::output_to_source_time(map, tl);
  if (!source) return 1;
  const double u = *source;
  const std::span<const recorder::CursorEvent> events = cursor->events;
  bool has_position = false;
  if (hit_at(events, u, rect, view, W, H, has_position)) return 0;

  for (int d = 0; d <= 150; d += 5) {
    if (hit_at(events, u + d / 1000.0, rect, view, W, H, has_position)) {
      const double k = std::min(2 * (1 - d / 150.0), 1.0);
      return std::max(1 - k * k * k, 0.0);
    }
  }

  bool was_hit = false;
  std::optional<double> exit;
  for (double v = std::max(u - 0.2, 0.0); v <= u; v += 0.01) {
    bool hit = hit_at(events, v, rect, view, W, H, has_position);
    if (!has_position) hit = was_hit;
    if (was_hit && !hit) exit = v;
    was_hit = hit;
  }
  if (exit && (u - *exit) * 1000 < 200) {
    const double c = 1 - (u - *exit) * 1000 / 200;
    return 1 - c * c * c;
  }
  return 1;
}

void draw_camera_bubble(canvas::RasterCanvas& canvas, const QImage& picture, const CameraRect& rect,
                        const model::CameraStyle& style, double opacity, canvas::ShadowCache* shadow_cache) {
  const auto bubble = render::rounded_rect_path(float(rect.x), float(rect.y), float(rect.width), float(rect.height),
                                                float(std::max(rect.radius, 0.0)));
  if (!bubble || picture.width() <= 0 || picture.height() <= 0) return;
  canvas.save();
  canvas.global_alpha = float(std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0);

  if (const auto shadow = shadow_from_strength(style.shadow)) {
    const double b = shadow->blur;
    QPainterPath band;
    band.addRect(QRectF(rect.x - b, rect.y - b, rect.width + 2 * b, rect.height + 2 * b));
    band.addPath(*bubble);
    canvas.save();
    canvas.clip_path(band, canvas::FillRule::EvenOdd);
    canvas.shadow = *shadow;
    canvas.fill_path_cached(*bubble, canvas::ColorF{0, 0, 0, 1}, canvas::BlendMode::SourceOver, shadow_cache);
    canvas.restore();
  }

  canvas.clip_path(*bubble, canvas::FillRule::NonZero);
  if (style.mirrored) {
    const float cx = float(rect.x + rect.width / 2), cy = float(rect.y + rect.height / 2);
    canvas.translate(cx, cy);
    canvas.scale(-1, 1);
    canvas.translate(-cx, -cy);
  }
  const double a = double(picture.width()) / picture.height();
  double x = rect.x, y = rect.y, w = rect.width, h = rect.height;
  if (a > rect.width / rect.height) {
    w = a * rect.height;
    x -= (w - rect.width) / 2;
  } else {
    h = rect.width / a;
    y -= (h - rect.height) / 2;
  }
  canvas.draw_image(picture, float(x), float(y), float(w), float(h));
  canvas.restore();
}

}  // namespace marvokel::composition
