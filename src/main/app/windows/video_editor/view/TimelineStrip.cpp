#include "app/windows/video_editor/view/TimelineStrip.h"

#include <algorithm>

#include <QPainter>
#include <QMouseEvent>
#include <QWheelEvent>

#include "app/windows/video_editor/Labels.h"

namespace marvokel::video_editor {
namespace {

// One wheel notch (120 units) zooms by 10 %.
constexpr double kWheelPercentPerUnit = 10.0 / 120.0;

}  // namespace

TimelineStrip::TimelineStrip(const theme::Palette& palette, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), palette_(palette), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("video-timeline"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
}

double TimelineStrip::time_at(double x) const {
  return x_to_time_clamped(x, 0, inputs_.scroll_offset, inputs_.pixels_per_second, inputs_.duration);
}

void TimelineStrip::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons().testFlag(Qt::LeftButton)) {
    if (callbacks_.seek) callbacks_.seek(time_at(event->position().x()));
  } else if (callbacks_.hover) {
    callbacks_.hover(time_at(event->position().x()));
  }
}

void TimelineStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  if (callbacks_.hover) callbacks_.hover(std::nullopt);
  if (callbacks_.seek) callbacks_.seek(time_at(event->position().x()));
}

void TimelineStrip::leaveEvent(QEvent*) {
  if (callbacks_.hover) callbacks_.hover(std::nullopt);
}

void TimelineStrip::refresh(const TimelineStripInputs& inputs) {
  if (inputs == inputs_) return;
  inputs_ = inputs;
  update();
}

double TimelineStrip::playhead_x() const {
  return inputs_.playhead * inputs_.pixels_per_second - inputs_.scroll_offset;
}

double TimelineStrip::content_width() const { return inputs_.duration * inputs_.pixels_per_second; }

void TimelineStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette_.qcolor(theme::Palette::kPanel));
  const double end_x = content_width() - inputs_.scroll_offset;
  painter.fillRect(QRectF(-inputs_.scroll_offset, height() / 2.0 - 12, std::max(end_x + inputs_.scroll_offset, 0.0), 24),
                   palette_.qcolor(theme::Palette::kSurface));
  const double x = playhead_x();
  painter.setPen(QPen(palette_.qcolor(theme::Palette::kAccent), 2));
  painter.drawLine(QPointF(x, 0), QPointF(x, height()));
  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  painter.setPen(palette_.qcolor(theme::Palette::kMutedText));
  painter.drawText(QPointF(x + 6, 14), QString::fromStdString(format_time(inputs_.playhead)));
}

void TimelineStrip::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (event->modifiers().testFlag(Qt::ControlModifier)) {
    if (callbacks_.zoom_at) callbacks_.zoom_at(-delta.y() * kWheelPercentPerUnit, event->position().x());
  } else if (callbacks_.scroll) {
    const int amount = delta.x() != 0 ? -delta.x() : -delta.y();
    callbacks_.scroll(amount, content_width());
  }
  event->accept();
}

}  // namespace marvokel::video_editor
