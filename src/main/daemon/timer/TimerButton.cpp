#include "daemon/timer/TimerButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace marvokel::daemon {

namespace {

constexpr double kIconSize = 22;
constexpr double kSpacing = 8;

QColor blendTowardBlack(const QColor& colour, double fraction) {
  if (!colour.isValid()) return colour;
  const QColor rgb = colour.toRgb();
  return QColor::fromRgbF(static_cast<float>(rgb.redF() * (1 - fraction)),
                          static_cast<float>(rgb.greenF() * (1 - fraction)),
                          static_cast<float>(rgb.blueF() * (1 - fraction)), rgb.alphaF());
}

// A stopwatch: round face, crown on top, one hand; drawn in `colour` within `box`.
void drawTimerSymbol(QPainter& painter, const QRectF& box, const QColor& colour) {
  const double unit = box.width() / 22.0;
  QPen pen(colour, 2.0 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const QPointF centre(box.center().x(), box.top() + 12.5 * unit);
  painter.drawEllipse(centre, 8.0 * unit, 8.0 * unit);
  painter.drawLine(QPointF(centre.x() - 2.5 * unit, box.top() + 1.5 * unit),
                   QPointF(centre.x() + 2.5 * unit, box.top() + 1.5 * unit));
  painter.drawLine(QPointF(centre.x(), box.top() + 1.5 * unit), QPointF(centre.x(), box.top() + 4.5 * unit));
  painter.drawLine(centre, QPointF(centre.x() + 3.5 * unit, centre.y() - 3.5 * unit));
}

QFont labelFont(bool hovered) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (hovered) {
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
  } else {
    font.setPixelSize(24);
    font.setWeight(QFont::Bold);
  }
  return font;
}

// What assistive tools see of the button.
class TimerButtonAccessible final : public QAccessibleWidget {
 public:
  explicit TimerButtonAccessible(TimerButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return QStringLiteral("Cancel screenshot countdown");
      case QAccessible::Value:
        return button()->accessibilityValue();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& action) override {
    if (action == pressAction()) button()->accessibilityPerformPress();
  }

 private:
  TimerButton* button() const { return static_cast<TimerButton*>(widget()); }
};

QAccessibleInterface* timerButtonAccessible(const QString&, QObject* object) {
  if (auto* button = dynamic_cast<TimerButton*>(object)) return new TimerButtonAccessible(button);
  return nullptr;
}

void installAccessibleFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(timerButtonAccessible);
    return true;
  }();
  (void)installed;
}

}  // namespace

std::array<QColor, 3> timerGradientColors(const QColor& accent, bool pressedAndHovered) {
  if (pressedAndHovered) {
    return {blendTowardBlack(accent, 0.10), blendTowardBlack(accent, 0.20), blendTowardBlack(accent, 0.10)};
  }
  return {accent, blendTowardBlack(accent, 0.12), accent};
}

TimerButton::TimerButton(int seconds, const QColor& accentColor, const QColor& foregroundColor)
    : remainingSeconds_(seconds), accentColor_(accentColor), foregroundColor_(foregroundColor) {
  installAccessibleFactory();
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  setFixedSize(kWidth, kHeight);
  applyTheme();
}

void TimerButton::setRemainingSeconds(int seconds) {
  const bool changed = seconds != remainingSeconds_;
  remainingSeconds_ = seconds;
  update();
  if (changed && window()->isVisible()) {
    QAccessibleValueChangeEvent event(this, accessibilityValue());
    QAccessible::updateAccessibility(&event);
  }
}

void TimerButton::setTheme(const QColor& accentColor, const QColor& foregroundColor) {
  accentColor_ = accentColor;
  foregroundColor_ = foregroundColor;
  applyTheme();
}

void TimerButton::resetInteraction() {
  isPressed_ = false;
  isHovered_ = isVisible() && rect().contains(mapFromGlobal(QCursor::pos()));
  applyTheme();
}

void TimerButton::applyTheme() { update(); }

QString TimerButton::labelText() const {
  return isHovered_ ? QStringLiteral("Cancel") : QString::number(remainingSeconds_);
}

QString TimerButton::accessibilityValue() const {
  return remainingSeconds_ == 1 ? QStringLiteral("1 second remaining")
                                : QStringLiteral("%1 seconds remaining").arg(remainingSeconds_);
}

bool TimerButton::accessibilityPerformPress() {
  if (!onCancel_) return false;
  // A copy: the callback may drop this button's panel.
  const auto onCancel = onCancel_;
  onCancel();
  return true;
}

void TimerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  QPainterPath shape;
  shape.addRoundedRect(bounds, kCornerRadius, kCornerRadius);

  const auto colours = timerGradientColors(accentColor_, isPressed_ && isHovered_);
  QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
  gradient.setColorAt(0, colours[0]);
  gradient.setColorAt(0.5, colours[1]);
  gradient.setColorAt(1, colours[2]);
  painter.fillPath(shape, gradient);

  QColor border = foregroundColor_;
  border.setAlphaF(border.alphaF() * 0.25f);
  painter.setPen(QPen(border, 0.5));
  painter.drawPath(shape);

  // Symbol and label side by side, centred as one row.
  const QFont font = labelFont(isHovered_);
  const QFontMetricsF metrics(font);
  const QString label = labelText();
  const double labelWidth = metrics.horizontalAdvance(label);
  const double rowWidth = kIconSize + kSpacing + labelWidth;
  const double left = (bounds.width() - rowWidth) / 2;
  drawTimerSymbol(painter, QRectF(left, (bounds.height() - kIconSize) / 2, kIconSize, kIconSize), foregroundColor_);
  painter.setFont(font);
  painter.setPen(foregroundColor_);
  painter.drawText(QRectF(left + kIconSize + kSpacing, 0, labelWidth + 1, bounds.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
}

void TimerButton::setHovered(bool hovered) {
  if (hovered == isHovered_) return;
  isHovered_ = hovered;
  applyTheme();
}

void TimerButton::enterEvent(QEnterEvent*) { setHovered(true); }

void TimerButton::leaveEvent(QEvent*) { setHovered(false); }

void TimerButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  isPressed_ = true;
  isHovered_ = true;
  applyTheme();
}

void TimerButton::mouseMoveEvent(QMouseEvent* event) {
  if (!isPressed_) return;
  setHovered(rect().contains(event->position().toPoint()));
}

void TimerButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!isPressed_ || event->button() != Qt::LeftButton) return;
  isPressed_ = false;
  isHovered_ = rect().contains(event->position().toPoint());
  applyTheme();
  if (isHovered_ && onCancel_) {
    const auto onCancel = onCancel_;
    onCancel();
  }
}

}  // namespace marvokel::daemon
