#include "app/system/native/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace marvokel::native {

std::vector<Display> displays() { return platform::listDisplays(); }

namespace {

QRectF to_rectf(const platform::Rect& rect) { return QRectF(rect.x, rect.y, rect.width, rect.height); }

}  // namespace

QRectF display_bounds(const Display& display) { return to_rectf(display.frame); }

QRectF bounds_on_display(const QRectF& bounds, const Display& display) {
  return bounds.translated(-display.frame.x, -display.frame.y);
}

double usable_scale(double scale) { return std::isnormal(scale) && scale > 0 ? scale : 1.0; }

double display_scale(const Display& display) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name().toStdString() == display.name) return usable_scale(screen->devicePixelRatio());
  }
  return 1.0;
}

QRectF visible_frame(const Display& display) {
  if (display.workArea.empty()) return display_bounds(display);
  return to_rectf(display.workArea);
}

bool contains_point(const QRectF& rect, const QPointF& point) {
  return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
         point.y() < rect.top() + rect.height();
}

std::optional<Placement> screen_at_point(const std::optional<QRectF>& anchor, std::span<const Display> displays) {
  if (displays.empty()) return std::nullopt;
  const Display* chosen = &displays.front();
  if (anchor) {
    for (const Display& display : displays) {
      if (contains_point(display_bounds(display), anchor->center())) {
        chosen = &display;
        break;
      }
    }
  }
  return Placement{*chosen, visible_frame(*chosen), anchor};
}

double pointer_screen_scale() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? usable_scale(screen->devicePixelRatio()) : 1.0;
}

}  // namespace marvokel::native
