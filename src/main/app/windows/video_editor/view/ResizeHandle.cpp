#include "app/windows/video_editor/view/ResizeHandle.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/windows/video_editor/view/LayoutMath.h"

namespace marvokel::video_editor {
namespace {

constexpr int kGripLength = 32;
constexpr int kGripThickness = 2;

QColor scaled_alpha(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(color.alphaF() * factor));
  return color;
}

}  // namespace

ResizeHandle::ResizeHandle(const QString& id, Axis axis, const theme::Palette& palette, Callbacks callbacks,
                           QWidget* parent)
    : QWidget(parent), axis_(axis), palette_(palette), callbacks_(std::move(callbacks)) {
  setObjectName(id);
  if (axis_ == Axis::Horizontal) {
    setFixedWidth(kResizeHandleThickness);
    setCursor(Qt::SizeHorCursor);
  } else {
    setFixedHeight(kResizeHandleThickness);
    setCursor(Qt::SizeVerCursor);
  }
}

QColor ResizeHandle::grip_color() const {
  if (active_) return scaled_alpha(palette_.qcolor(theme::Palette::kAccent), 0.4);
  if (hovered_) return scaled_alpha(palette_.qcolor(theme::Palette::kAccent), 0.2);
  return scaled_alpha(palette_.qcolor(theme::Palette::kSeparator), 0.15);
}

int ResizeHandle::coordinate(const QMouseEvent& event) const {
  const QPoint in_window = mapTo(window(), event.position().toPoint());
  return axis_ == Axis::Horizontal ? in_window.x() : in_window.y();
}

void ResizeHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(grip_color());
  const QRectF grip = axis_ == Axis::Horizontal
                          ? QRectF((width() - kGripThickness) / 2.0, (height() - kGripLength) / 2.0, kGripThickness,
                                   kGripLength)
                          : QRectF((width() - kGripLength) / 2.0, (height() - kGripThickness) / 2.0, kGripLength,
                                   kGripThickness);
  painter.drawRoundedRect(grip, 1, 1);
}

void ResizeHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  active_ = true;
  if (callbacks_.press) callbacks_.press(coordinate(*event));
  update();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent* event) {
  if (active_ && callbacks_.move) callbacks_.move(coordinate(*event));
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !active_) return QWidget::mouseReleaseEvent(event);
  active_ = false;
  if (callbacks_.release) callbacks_.release();
  update();
}

void ResizeHandle::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ResizeHandle::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

}  // namespace marvokel::video_editor
