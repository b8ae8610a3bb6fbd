// Where the cards stand from frame to frame: slots, slides, appear and leave
// fades, hover emphasis, and the scrolling of a column that does not fit.
#include <QTimer>

#include <cmath>

#include "app/windows/preview/CapturePreviewWindow.h"

namespace marvokel::preview {

bool CapturePreviewWindow::scrolling() const {
  return width() < kWindowWidth || height() < used_column_height(static_cast<int>(cards_.size()));
}

QSizeF CapturePreviewWindow::content_size() const { return QSizeF(width(), height()); }

double CapturePreviewWindow::shift() const {
  const double h = scrolling() ? used_column_height(static_cast<int>(cards_.size())) : height();
  return column_shift(corner(), h);
}

void CapturePreviewWindow::clamp_scroll() {
  const double max_x = std::max(0.0, kWindowWidth - width());
  const double max_y = std::max(0.0, used_column_height(static_cast<int>(cards_.size())) - height());
  scroll_.setX(std::clamp(scroll_.x(), 0.0, max_x));
  scroll_.setY(std::clamp(scroll_.y(), 0.0, max_y));
}

std::optional<QRectF> CapturePreviewWindow::card_rect(std::uint64_t id) const {
  const PreviewCard* c = card(id);
  if (!c || !c->layout_y) return std::nullopt;
  return QRectF(kCardInset - scroll_.x(), *c->layout_y - shift() - scroll_.y(), kCardWidth, kCardHeight);
}

bool CapturePreviewWindow::update_emphasis(PreviewCard& card, Clock::time_point now) {
  if (!card.live() && card.leave_keep_emphasis) {
    card.emphasis = card.leave_emphasis;
    card.emphasis_tick.reset();
    return false;
  }
  const bool wanted = ((card.hovered && window_hovered_) || display_menu_open_for(card.id) || card.copying ||
                       card.transfer_busy || card.deleting) &&
                      !card.done_since;
  const double target = wanted ? 1.0 : 0.0;
  if (card.emphasis == target) {
    card.emphasis_tick.reset();
    return false;
  }
  const auto last = card.emphasis_tick.value_or(now);
  card.emphasis = step_emphasis(card.emphasis, target, now - last);
  card.emphasis_tick = now;
  if (card.emphasis == target) card.emphasis_tick.reset();
  return card.emphasis != target;
}

void CapturePreviewWindow::relayout(Clock::time_point now) {
  const PreviewCorner at = corner();
  const bool bottom = is_bottom(at);
  int j = 0;
  for (auto& c : cards_) {
    double target;
    if (c.live()) {
      target = slot_top(slot_of(at, j));
      ++j;
    } else if (c.layout_y) {
      c.slide.reset();  // a leaving card fades where it is
      continue;
    } else {
      target = slot_top(slot_of(at, j));
    }
    if (!c.layout_y) {
      const double start = bottom ? target - 4 : target + 4;
      c.slide = Slide{c.created, std::chrono::duration_cast<std::chrono::milliseconds>(kAppearDuration), start, target};
      c.layout_y = start;
    } else {
      const double end = c.slide ? c.slide->to : *c.layout_y;
      if (std::abs(target - end) >= kSlideEpsilon) {
        c.slide = Slide{now, std::chrono::duration_cast<std::chrono::milliseconds>(kSlideDuration), *c.layout_y, target};
      }
    }
    if (c.slide) {
      c.layout_y = c.slide->position(now);
      if (!c.slide->running(now)) {
        c.layout_y = c.slide->to;
        c.slide.reset();
      }
    }
  }
}

void CapturePreviewWindow::advance(Clock::time_point now) {
  relayout(now);
  // Scroll anchoring toward the corner.
  const PreviewCorner at = corner();
  if (scrolling()) {
    const double max_x = std::max(0.0, kWindowWidth - width());
    const double max_y = std::max(0.0, used_column_height(static_cast<int>(cards_.size())) - height());
    const bool changed = corner_cache_ != at;
    const bool was_at_end = scroll_at_end_;
    if (is_left(at)) {
      if (changed) scroll_.setX(0);
    } else if (changed || was_at_end) {
      scroll_.setX(max_x);
    }
    if (!is_bottom(at)) {
      if (changed) scroll_.setY(0);
    } else if (changed || was_at_end) {
      scroll_.setY(max_y);
    }
    clamp_scroll();
    scroll_at_end_ = (is_left(at) || scroll_.x() >= max_x) && (!is_bottom(at) || scroll_.y() >= max_y);
    corner_cache_ = at;
  } else {
    scroll_ = {};
    corner_cache_.reset();
    scroll_at_end_ = false;
  }

  bool moving = false;
  for (auto& c : cards_) {
    if (update_emphasis(c, now)) moving = true;
    if (c.slide) moving = true;
    if (c.live() && now - c.created < kAppearDuration) moving = true;
    if (!c.live()) moving = true;  // fading out until removed
    if (c.done_since && now - *c.done_since < kDoneCheckDuration) moving = true;
    if (c.copying || c.deleting || c.transfer_busy) moving = true;  // spinners turn
  }
  if (moving) {
    if (!frame_timer_->isActive()) frame_timer_->start();
  } else {
    frame_timer_->stop();
  }
}

void CapturePreviewWindow::request_frame() {
  if (!frame_timer_->isActive()) frame_timer_->start();
  update();
}

}  // namespace marvokel::preview
