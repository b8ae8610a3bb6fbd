#include "app/ui/color_picker/PickerControls.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/theme/color/Color.h"

namespace marvokel::color_picker {
namespace {

constexpr qreal kAreaCornerRadius = 4;
constexpr qreal kMarkerRadius = 6;
constexpr float kHueMax = 359.999f;  // the right end stays below 360

QColor hue_color(float hue) { return QColor::fromHsvF(std::clamp(hue, 0.0f, kHueMax) / 360.0f, 1, 1); }

void draw_marker(QPainter& painter, QPointF centre, const QColor& fill) {
  painter.setBrush(fill);
  painter.setPen(QPen(Qt::white, 2));
  painter.drawEllipse(centre, kMarkerRadius, kMarkerRadius);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0, 0, 0, 64), 1));
  painter.drawEllipse(centre, kMarkerRadius + 1, kMarkerRadius + 1);
}

}  // namespace

ColorArea::ColorArea(QWidget* parent) : QWidget(parent) {
  setObjectName("color-area");
  setFixedSize(kAreaWidth, kAreaHeight);
  setCursor(Qt::CrossCursor);
}

void ColorArea::set_color(float hue, float saturation, float value) {
  hue_ = hue, saturation_ = saturation, value_ = value;
  update();
}

std::pair<float, float> ColorArea::at(QPointF point) const {
  const float s = static_cast<float>(std::clamp(point.x() / std::max(1, width()), 0.0, 1.0));
  const float v = static_cast<float>(std::clamp(1.0 - point.y() / std::max(1, height()), 0.0, 1.0));
  return {s, v};
}

void ColorArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kAreaCornerRadius, kAreaCornerRadius);
  painter.setClipPath(clip);
  painter.fillRect(rect(), hue_color(hue_));
  QLinearGradient white(0, 0, width(), 0);
  white.setColorAt(0, Qt::white);
  white.setColorAt(1, QColor(255, 255, 255, 0));
  painter.fillRect(rect(), white);
  QLinearGradient black(0, 0, 0, height());
  black.setColorAt(0, QColor(0, 0, 0, 0));
  black.setColorAt(1, Qt::black);
  painter.fillRect(rect(), black);
  painter.setClipping(false);
  draw_marker(painter, QPointF(saturation_ * width(), (1 - value_) * height()),
              QColor::fromHsvF(std::clamp(hue_, 0.0f, kHueMax) / 360.0f, saturation_, value_));
}

void ColorArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto [s, v] = at(event->position());
  Q_EMIT picked(s, v);
}

void ColorArea::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const auto [s, v] = at(event->position());
  Q_EMIT picked(s, v);
}

HueSlider::HueSlider(QWidget* parent) : QWidget(parent) {
  setObjectName("color-hue");
  setFixedHeight(kHueHeight + 4);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HueSlider::set_hue(float hue) {
  hue_ = hue;
  update();
}

float HueSlider::at(qreal x) const {
  return static_cast<float>(std::clamp(x / std::max(1, width()), 0.0, 1.0)) * kHueMax;
}

void HueSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bar(0, (height() - kHueHeight) / 2.0, width(), kHueHeight);
  QLinearGradient rainbow(bar.topLeft(), bar.topRight());
  for (int i = 0; i <= 6; ++i) rainbow.setColorAt(i / 6.0, hue_color(i == 6 ? kHueMax : i * 60.0f));
  painter.setPen(Qt::NoPen);
  painter.setBrush(rainbow);
  painter.drawRoundedRect(bar, kHueHeight / 2.0, kHueHeight / 2.0);
  const qreal x = std::clamp<qreal>(hue_ / 360.0 * width(), kMarkerRadius, width() - kMarkerRadius);
  draw_marker(painter, QPointF(x, height() / 2.0), hue_color(hue_));
}

void HueSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Q_EMIT picked(at(event->position().x()));
}

void HueSlider::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) Q_EMIT picked(at(event->position().x()));
}

SwatchButton::SwatchButton(std::string color_text, QColor outline, QWidget* parent)
    : QAbstractButton(parent),
      color_text_(std::move(color_text)),
      fill_(color::quantize_to_hsla(color::parse_css_color(color_text_)).to_qcolor()),
      outline_(outline) {
  setFixedSize(kSwatchSize, kSwatchSize);
  setCursor(Qt::PointingHandCursor);
}

void SwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(outline_, 1));
  painter.setBrush(fill_);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

}  // namespace marvokel::color_picker
