#include "app/ui/primitives/Switch.h"

#include <QPainter>

namespace marvokel::primitives {

Switch::Switch(const QColor& on_color, const QColor& off_color, QWidget* parent)
    : QAbstractButton(parent), on_color_(on_color), off_color_(off_color) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

QSize Switch::sizeHint() const { return {36, 20}; }

void Switch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1.0 : 0.45);
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Off, the track is outlined and the knob ringed in a colour set off from
  // the track's own, so a pale track on a pale panel still reads as a switch.
  const QColor edge = off_color_.lightness() > 128 ? off_color_.darker(150) : off_color_.lighter(190);
  painter.setPen(isChecked() ? QPen(Qt::NoPen) : QPen(edge, 1));
  painter.setBrush(isChecked() ? on_color_ : off_color_);
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const qreal knob = track.height() - 4;
  const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace marvokel::primitives
