#include "app/theme/color/Swatch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace marvokel::color {
namespace {

constexpr int kRowGap = 8;
constexpr int kRowTextSize = 12;
const QColor kOutline(0xd1, 0xd5, 0xdb);

}  // namespace

Swatch::Swatch(Hsla color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(kSize, kSize); }

void Swatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(1, 1, kSize - 2, kSize - 2), color_.to_qcolor());
  painter.setPen(QPen(kOutline, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1));
}

Swatch* swatch(Hsla color, QWidget* parent) { return new Swatch(color, parent); }

QWidget* swatch_row(std::optional<Hsla> color, const QString& label, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kRowGap);
  if (color) layout->addWidget(swatch(*color), 0, Qt::AlignVCenter);
  auto* text = new QLabel(label);
  QFont font = text->font();
  font.setPixelSize(kRowTextSize);
  text->setFont(font);
  layout->addWidget(text, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return row;
}

Swatch* swatch_from_text(std::string_view text, QWidget* parent) {
  return swatch(quantize_to_hsla(parse_css_color(text)), parent);
}

}  // namespace marvokel::color
