#include "app/capture/overlay/SelectionGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace marvokel::capture::geometry {
namespace {

bool within(double value, double low, double high) { return value >= low && value <= high; }

// Halves toward zero: 2.5 gives 2, -2.5 gives -2.
double round_half_toward_zero(double value) {
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return value > 0 ? floor : floor + 1;
}

}  // namespace

QPointF map_pointer(QPointF point, QSizeF display, double scale) {
  const double e = 1.0 / std::max(scale, 0.01);
  double x = point.x(), y = point.y();
  if (x >= display.width() - e) x = display.width();
  if (y >= display.height() - e) y = display.height();
  return {std::clamp(x, 0.0, std::max(display.width(), 0.0)), std::clamp(y, 0.0, std::max(display.height(), 0.0))};
}

std::optional<Handle> hit_handle(const QRectF& s, QPointF p) {
  const double l = s.left(), t = s.top(), r = s.left() + s.width(), b = s.top() + s.height();
  const double cx = l + s.width() / 2, cy = t + s.height() / 2;
  struct Zone {
    Handle handle;
    double x0, x1, y0, y1;
  };
  const Zone zones[] = {
      {Handle::TopLeft, l - 12, l + 16, t - 12, t + 16},     {Handle::TopRight, r - 16, r + 12, t - 12, t + 16},
      {Handle::BottomRight, r - 16, r + 12, b - 16, b + 12}, {Handle::BottomLeft, l - 12, l + 16, b - 16, b + 12},
      {Handle::Top, cx - 32, cx + 32, t - 12, t + 12},       {Handle::Right, r - 12, r + 12, cy - 32, cy + 32},
      {Handle::Bottom, cx - 32, cx + 32, b - 12, b + 12},    {Handle::Left, l - 12, l + 12, cy - 32, cy + 32},
  };
  for (const Zone& zone : zones)
    if (within(p.x(), zone.x0, zone.x1) && within(p.y(), zone.y0, zone.y1)) return zone.handle;
  return std::nullopt;
}

bool inside_selection(const QRectF& s, QPointF p) {
  return within(p.x(), s.left(), s.left() + s.width()) && within(p.y(), s.top(), s.top() + s.height());
}

QRectF update_drag(const Drag& drag, const QRectF& selection, QPointF p, QSizeF display) {
  const double w = display.width(), h = display.height();
  switch (drag.mode) {
    case DragMode::Drawing: {
      const double x0 = std::min(drag.anchor.x(), p.x()), x1 = std::max(drag.anchor.x(), p.x());
      const double y0 = std::min(drag.anchor.y(), p.y()), y1 = std::max(drag.anchor.y(), p.y());
      return {x0, y0, x1 - x0, y1 - y0};
    }
    case DragMode::Moving: {
      const double x = selection.width() >= w ? 0 : std::clamp(p.x() - drag.anchor.x(), 0.0, w - selection.width());
      const double y = selection.height() >= h ? 0 : std::clamp(p.y() - drag.anchor.y(), 0.0, h - selection.height());
      return {x, y, selection.width(), selection.height()};
    }
    case DragMode::Resizing: {
      double left = selection.left(), top = selection.top();
      double right = left + selection.width(), bottom = top + selection.height();
      const Handle handle = drag.handle;
      if (handle == Handle::TopLeft || handle == Handle::BottomLeft || handle == Handle::Left)
        left = std::min(p.x(), right - kMinResizeExtent);
      if (handle == Handle::TopRight || handle == Handle::Right || handle == Handle::BottomRight)
        right = std::max(p.x(), left + kMinResizeExtent);
      if (handle == Handle::TopLeft || handle == Handle::Top || handle == Handle::TopRight)
        top = std::min(p.y(), bottom - kMinResizeExtent);
      if (handle == Handle::BottomRight || handle == Handle::Bottom || handle == Handle::BottomLeft)
        bottom = std::max(p.y(), top + kMinResizeExtent);
      const double width = std::clamp(right - left, 1.0, std::max(w, 1.0));
      const double height = std::clamp(bottom - top, 1.0, std::max(h, 1.0));
      return {std::clamp(left, 0.0, std::max(w - width, 0.0)), std::clamp(top, 0.0, std::max(h - height, 0.0)), width,
              height};
    }
    case DragMode::Idle: break;
  }
  return selection;
}

Qt::CursorShape resize_cursor(Handle handle) {
  switch (handle) {
    case Handle::Top:
    case Handle::Bottom: return Qt::SizeVerCursor;
    case Handle::Left:
    case Handle::Right: return Qt::SizeHorCursor;
    case Handle::TopLeft:
    case Handle::BottomRight: return Qt::SizeFDiagCursor;
    case Handle::TopRight:
    case Handle::BottomLeft: return Qt::SizeBDiagCursor;
  }
  return Qt::CrossCursor;
}

Qt::CursorShape hover_cursor(const std::optional<QRectF>& selection, QPointF point) {
  if (!selection) return Qt::CrossCursor;
  if (const auto handle = hit_handle(*selection, point)) return resize_cursor(*handle);
  if (inside_selection(*selection, point)) return Qt::OpenHandCursor;
  return Qt::CrossCursor;
}

std::int32_t round_i32(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);  // halves away from zero
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

std::int32_t saturating_sub(std::int32_t a, std::int32_t b) {
  const std::int64_t difference = static_cast<std::int64_t>(a) - b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(difference, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

GlobalRect global_rect(const QRectF& s, QPointF origin) {
  const double left = s.x() + origin.x(), top = s.y() + origin.y();
  GlobalRect rect;
  rect.x = round_i32(left);
  rect.y = round_i32(top);
  rect.width = saturating_sub(round_i32(left + s.width()), rect.x);
  rect.height = saturating_sub(round_i32(top + s.height()), rect.y);
  return rect;
}

double snap(double value, double scale) { return round_half_toward_zero(value * scale) / scale; }

QRectF snap_rect(const QRectF& rect, double scale) {
  const double left = snap(rect.left(), scale), top = snap(rect.top(), scale);
  return {left, top, snap(rect.left() + rect.width(), scale) - left, snap(rect.top() + rect.height(), scale) - top};
}

double device_pixel(double scale) { return round_half_toward_zero(scale) / scale; }

std::string size_label_text(const QRectF& s) {
  return fmt::format("{} \u00d7 {}", round_i32(s.width()), round_i32(s.height()));
}

QPointF size_label_position(const QRectF& s, QSizeF label, double window_height) {
  const double centre = s.x() + s.width() / 2 - label.width() / 2;
  const double bottom = s.y() + s.height();
  if (s.height() < 36 && s.y() >= 36 && bottom + 36 > window_height) return {centre, s.y() - 8 - label.height()};
  if (bottom + 36 <= window_height) return {centre, bottom + 8};
  return {centre, s.y() + 4};
}

std::array<QRectF, 12> handle_bars(const QRectF& s) {
  const double x = s.x(), y = s.y(), w = s.width(), h = s.height();
  const auto bar = [&](double dx, double dy, double bw, double bh) { return QRectF(x + dx, y + dy, bw, bh); };
  return {bar(0, 0, 20, 4),           bar(0, 0, 4, 20),           bar(w - 20, 0, 20, 4),
          bar(w - 4, 0, 4, 20),       bar(0, h - 4, 20, 4),       bar(0, h - 20, 4, 20),
          bar(w - 20, h - 4, 20, 4),  bar(w - 4, h - 20, 4, 20),  bar(w / 2 - 10, 0, 20, 4),
          bar(w / 2 - 10, h - 4, 20, 4), bar(0, h / 2 - 10, 4, 20), bar(w - 4, h / 2 - 10, 4, 20)};
}

std::array<QRectF, 4> dimming_bands(const QRectF& s, QSizeF size) {
  const double right = s.x() + s.width(), bottom = s.y() + s.height();
  return {QRectF(0, 0, std::max(s.x(), 0.0), size.height()),
          QRectF(right, 0, std::max(size.width() - right, 0.0), size.height()),
          QRectF(s.x(), 0, s.width(), std::max(s.y(), 0.0)),
          QRectF(s.x(), bottom, s.width(), std::max(size.height() - bottom, 0.0))};
}

}  // namespace marvokel::capture::geometry
