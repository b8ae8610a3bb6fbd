#include "app/editor/wallpaper_sheet/SheetPainters.h"

#include <cmath>
#include <numbers>

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QPainterPath>

#include "app/theme/color/Color.h"

namespace marvokel::wallpaper_sheet {
namespace {

QColor css_color(std::string_view text) {
  const auto c = color::parse_css_color(text);
  return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

QColor hex(std::string_view text) { return QColor(QString::fromLatin1(text.data(), qsizetype(text.size()))); }

}  // namespace

QLinearGradient css_linear_gradient(QRectF box, double angle_degrees, const QColor& first, const QColor& last) {
  const double radians = angle_degrees * std::numbers::pi / 180.0;
  const double dx = std::sin(radians), dy = -std::cos(radians);
  const double half = (std::abs(box.width() * dx) + std::abs(box.height() * dy)) / 2.0;
  const QPointF centre = box.center();
  QLinearGradient gradient(centre - QPointF(dx, dy) * half, centre + QPointF(dx, dy) * half);
  gradient.setColorAt(0, first);
  gradient.setColorAt(1, last);
  return gradient;
}

QColor gradient_start(const std::vector<std::string>& colors) {
  return css_color(colors.empty() ? std::string_view("#000000") : std::string_view(colors.front()));
}

QColor gradient_end(const std::vector<std::string>& colors) {
  return css_color(colors.empty() ? std::string_view("#ffffff") : std::string_view(colors.back()));
}

FillPreview::FillPreview(int radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

void FillPreview::set_gradient(const std::vector<std::string>& colors, double angle) {
  mode_ = Mode::Gradient;
  start_ = gradient_start(colors);
  end_ = gradient_end(colors);
  angle_ = angle;
  image_ = {};
  update();
}

void FillPreview::set_image(QImage image) {
  mode_ = image.isNull() ? Mode::None : Mode::Image;
  image_ = std::move(image);
  update();
}

void FillPreview::clear() {
  mode_ = Mode::None;
  image_ = {};
  update();
}

void FillPreview::paintEvent(QPaintEvent*) {
  if (mode_ == Mode::None) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.setClipPath(path);
  if (mode_ == Mode::Gradient) {
    painter.fillRect(rect(), css_linear_gradient(QRectF(rect()), angle_, start_, end_));
    return;
  }
  // Cover: scaled to fill the box, centred, the overflow clipped.
  const QSizeF scaled = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
  const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
  painter.drawImage(target, image_);
}

FrameMiniature::FrameMiniature(const FrameStyleEntry& style, QColor dash_color, QColor text_color, QWidget* parent)
    : QWidget(parent), style_(style), dash_color_(dash_color), text_color_(text_color) {
  setFixedSize(64, 44);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FrameMiniature::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (style_.value == "none") {
    QPen pen(dash_color_, 1);
    pen.setDashPattern({4, 3});
    painter.setPen(pen);
    painter.drawRoundedRect(box, 4, 4);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(text_color_);
    painter.drawText(rect(), Qt::AlignCenter, "No frame");
    return;
  }
  const double bar = 10;
  QPainterPath outline;
  outline.addRoundedRect(box, 4, 4);
  painter.setClipPath(outline);
  painter.fillRect(box, hex(style_.body));
  painter.fillRect(QRectF(box.left(), box.top(), box.width(), bar), hex(style_.title_bar));
  painter.setClipping(false);
  painter.setPen(QPen(hex(style_.bar_line), 1));
  painter.drawLine(QPointF(box.left(), box.top() + bar), QPointF(box.right(), box.top() + bar));
  painter.setPen(QPen(hex(style_.outline), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(outline);
  const double mid = box.top() + bar / 2;
  if (!style_.windows_buttons) {
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < kTrafficLights.size(); ++i) {
      painter.setBrush(hex(kTrafficLights[i]));
      painter.drawEllipse(QPointF(box.left() + 6 + 6 * double(i), mid), 2, 2);
    }
    return;
  }
  // Minimise bar, maximise square and the close cross, right to left.
  const QColor glyph = hex(style_.glyphs);
  painter.setPen(QPen(glyph, 0.8));
  painter.setBrush(Qt::NoBrush);
  const double right = box.right() - 5;
  painter.drawLine(QPointF(right - 22, mid), QPointF(right - 18, mid));
  painter.drawRect(QRectF(right - 13, mid - 2, 4, 4));
  // The cross "M8 8L16 16M16 8L8 16" of a 24-unit glyph, drawn at 12 px.
  painter.save();
  painter.translate(right - 6, mid - 6);
  painter.scale(0.5, 0.5);
  painter.setPen(QPen(glyph, 1.6));
  painter.drawLine(QPointF(8, 8), QPointF(16, 16));
  painter.drawLine(QPointF(16, 8), QPointF(8, 16));
  painter.restore();
}

}  // namespace marvokel::wallpaper_sheet

namespace marvokel::wallpaper_sheet {

QColor css_qcolor(std::string_view text) { return css_color(text); }

FrameTile::FrameTile(const FrameStyleEntry& style, QColor accent, QColor border, QColor muted, QColor text,
                     QWidget* parent)
    : QAbstractButton(parent), style_(style), accent_(accent), border_(border) {
  const auto label_text = QString::fromUtf8(style.label.data(), qsizetype(style.label.size()));
  setObjectName(QString("frame-%1").arg(QString::fromUtf8(style.value.data(), qsizetype(style.value.size()))));
  setAccessibleName(QString("%1 frame").arg(label_text));
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(4);
  column->addWidget(new FrameMiniature(style, muted, muted, this), 0, Qt::AlignHCenter);
  auto* label = new QLabel(label_text, this);
  QFont font = label->font();
  font.setPixelSize(11);
  label->setFont(font);
  QPalette colors = label->palette();
  colors.setColor(QPalette::WindowText, text);
  label->setPalette(colors);
  label->setAlignment(Qt::AlignHCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(label);
}

void FrameTile::set_current(bool current) {
  current_ = current;
  update();
}

void FrameTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(current_ ? accent_ : border_, current_ ? 2 : 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

SwatchButton::SwatchButton(const QString& id, int size, QColor accent, QWidget* parent)
    : QAbstractButton(parent), accent_(accent) {
  setObjectName(id);
  setFixedSize(size, size);
  setCursor(Qt::PointingHandCursor);
}

void SwatchButton::set_fill(const QColor& fill) {
  fill_ = fill;
  update();
}

void SwatchButton::set_highlighted(bool highlighted) {
  highlighted_ = highlighted;
  update();
}

void SwatchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(highlighted_ ? QPen(accent_, 2) : QPen(QColor(0, 0, 0, 40), 1));
  painter.setBrush(fill_);
  painter.drawRoundedRect(box, 6, 6);
}

}  // namespace marvokel::wallpaper_sheet
