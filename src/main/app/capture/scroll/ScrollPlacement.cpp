#include "app/capture/scroll/ScrollPlacement.h"

#include <algorithm>

namespace marvokel::scroll {

namespace {

// std::clamp without its precondition: a range that is upside down gives `low`.
double clamp_to(double value, double low, double high) { return std::max(low, std::min(value, high)); }

// The bar below the area when it fits there, else above it; within the frame.
QPointF place_bar(const QRectF& s, double vw, double vh) {
  const double x = clamp_to(s.x() + s.width() / 2 - kControlBarWidth / 2, 0, std::max(vw - kControlBarWidth, 0.0));
  double y = s.y() + s.height() + kWindowGap;
  if (!(vh >= s.y() + s.height() + kWindowGap + kControlBarHeight)) y = s.y() - kWindowGap - kControlBarHeight;
  y = clamp_to(y, 0, std::max(vh - kControlBarHeight, 0.0));
  return {x, y};
}

// One axis of the prompt: the selection's span grown to at least `min`.
std::pair<double, double> prompt_span(double start, double length, double min, double frame) {
  if (length >= min) return {start, length};
  return {clamp_to(start + (length - min) / 2, 0, frame - min), min};
}

}  // namespace

ScrollWindowPlacement place_scroll_windows(const QRectF& selection, const QRectF& display, const QRectF& visible) {
  const double vw = visible.width();
  const double vh = visible.height();
  const QRectF s(selection.x() - visible.x(), selection.y() - visible.y(), selection.width(), selection.height());

  ScrollWindowPlacement out;
  QPointF bar = place_bar(s, vw, vh);

  const auto [px, pw] = prompt_span(s.x(), s.width(), std::min(kPromptMinWidth, vw), vw);
  const auto [py, ph] = prompt_span(s.y(), s.height(), std::min(kPromptMinHeight, vh), vh);
  out.prompt = QRectF(px, py, pw, ph);

  if (ph > s.height() && bar.y() + kControlBarHeight > py && py + ph > bar.y()) {
    bar = place_bar(QRectF(s.x(), py, s.width(), ph), vw, vh);
  }
  out.control_bar = QRectF(bar, QSizeF(kControlBarWidth, kControlBarHeight));

  const double preview_w = std::min(vw, kPreviewMaxWidth);
  const double preview_h = std::min(vh, kPreviewMaxHeight);
  double x = s.x() + s.width() + kWindowGap;
  if (!(preview_w + kWindowGap <= vw - (s.x() + s.width()))) x = s.x() - preview_w - kWindowGap;
  x = clamp_to(x, 0, vw - preview_w);
  const double y = clamp_to(s.y(), 0, vh - preview_h);
  out.preview = QRectF(x, y, preview_w, preview_h);

  const QPointF shift = visible.topLeft() - display.topLeft();
  out.control_bar.translate(shift);
  out.prompt.translate(shift);
  out.preview.translate(shift);
  out.preview_offset = selection.y() - (display.y() + out.preview.y());
  return out;
}

}  // namespace marvokel::scroll
