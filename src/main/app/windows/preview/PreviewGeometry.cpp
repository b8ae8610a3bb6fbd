#include "app/windows/preview/PreviewGeometry.h"

#include <algorithm>
#include <cmath>

#include "app/system/native/Screens.h"

namespace marvokel::preview {

PreviewCorner parse_corner(std::string_view text) {
  if (text == "top-left") return PreviewCorner::TopLeft;
  if (text == "top-right") return PreviewCorner::TopRight;
  if (text == "bottom-left") return PreviewCorner::BottomLeft;
  return PreviewCorner::BottomRight;
}

bool is_bottom(PreviewCorner corner) {
  return corner == PreviewCorner::BottomLeft || corner == PreviewCorner::BottomRight;
}

bool is_left(PreviewCorner corner) { return corner == PreviewCorner::TopLeft || corner == PreviewCorner::BottomLeft; }

const platform::Display* choose_display(std::span<const platform::Display> displays,
                                        std::optional<std::int64_t> display_id) {
  if (displays.empty()) return nullptr;
  if (display_id) {
    for (const auto& display : displays)
      if (static_cast<std::int64_t>(display.id) == *display_id) return &display;
  }
  for (const auto& display : displays)
    if (display.primary) return &display;
  return &displays.front();
}

QRectF place_in_area(const QRectF& area, PreviewCorner corner, int count) {
  const int n = std::max(count, 1);
  double height = n * kSlotPitch - 4;
  double width = kWindowWidth;
  double x = is_left(corner) ? area.x() + kScreenMargin : area.x() + area.width() - kScreenMargin - kCardWidth;
  double y = is_bottom(corner) ? area.y() + area.height() - kScreenMargin - kCardHeight - (n * kSlotPitch - kSlotPitch)
                               : area.y() + kScreenMargin;
  x -= kCardInset;
  y -= kCardInset;
  if (area.width() > 0 && area.height() > 0) {
    width = std::min(width, area.width());
    height = std::min(height, area.height());
    x = std::min(std::max(x, area.x()), area.x() + area.width() - width);
    y = std::min(std::max(y, area.y()), area.y() + area.height() - height);
  }
  return {x, y, width, height};
}

WindowPlacement place_window(std::span<const platform::Display> displays, std::optional<std::int64_t> display_id,
                             PreviewCorner corner, int count) {
  const platform::Display* display = choose_display(displays, display_id);
  if (!display) return {place_in_area(kFallbackArea, corner, count), std::nullopt};
  return {place_in_area(native::visible_frame(*display), corner, count), display->id};
}

double used_column_height(int count) {
  const int n = std::clamp(count, 0, kMaxLiveCards);
  if (n == 0) return 8;
  return n * kCardHeight + (n - 1) * 12 + 8;
}

double column_shift(PreviewCorner corner, double content_height) {
  if (!is_bottom(corner)) return 0;
  return std::max(kColumnHeight - content_height, 0.0);
}

int slot_of(PreviewCorner corner, int live_index) { return is_bottom(corner) ? 3 - live_index : live_index; }

double slot_top(int slot) { return slot * kSlotPitch + kCardInset; }

std::optional<QRectF> stack_anchor(bool scrolling, std::optional<double> layout_y, QPointF scroll_offset,
                                   PreviewCorner corner, int card_count) {
  if (!scrolling || !layout_y) return std::nullopt;
  const double shift = is_bottom(corner) ? std::max(kColumnHeight - used_column_height(card_count), 0.0) : 0.0;
  return QRectF(scroll_offset.x() + kCardInset, scroll_offset.y() + *layout_y - shift, kCardWidth, kCardHeight);
}

bool card_out_of_view(bool scrolling, const std::optional<QRectF>& anchor, QSizeF content_size) {
  if (!scrolling) return false;
  if (!anchor) return true;
  return anchor->top() >= content_size.height() || anchor->top() + kCardHeight <= 0 ||
         anchor->left() >= content_size.width() || anchor->left() + kCardWidth <= 0;
}

double progress(std::chrono::steady_clock::duration elapsed, std::chrono::steady_clock::duration duration) {
  if (duration.count() <= 0) return 1;
  const double p = std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(duration);
  return std::clamp(p, 0.0, 1.0);
}

double ease_out(double p) { return 1 - (1 - p) * (1 - p); }

double appear_value(std::chrono::steady_clock::duration since_created) {
  return ease_out(progress(since_created, kAppearDuration));
}

double leave_value(double leave_from, std::chrono::steady_clock::duration since_leave) {
  const double p = progress(since_leave, kLeaveDuration);
  return leave_from * (1 - p) * (1 - p);
}

double Slide::position(std::chrono::steady_clock::time_point now) const {
  return from + (to - from) * ease_out(progress(now - started, duration));
}

double step_emphasis(double emphasis, double target, std::chrono::steady_clock::duration elapsed) {
  const double step =
      std::max(0.0, std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(kEmphasisDuration));
  if (emphasis < target) return std::min(target, emphasis + step);
  return std::max(target, emphasis - step);
}

}  // namespace marvokel::preview
