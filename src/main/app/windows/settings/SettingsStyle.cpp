#include "app/windows/settings/SettingsStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace marvokel::settings {

void fill_background(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QLabel* styled_label(const QString& text, int size, int weight, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setWordWrap(true);
  return label;
}

QWidget* title_strip(QWidget* parent, const QString& id, bool with_inset) {
  auto* strip = new QWidget(parent);
  strip->setObjectName(id + "-strip");
  strip->setFixedHeight(40);
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (with_inset) {
    auto* inset = new QWidget(strip);
    inset->setObjectName("traffic-light-inset");
    inset->setFixedWidth(120);
    layout->addWidget(inset);
  }
  auto* drag = new QWidget(strip);
  drag->setObjectName(id);
  layout->addWidget(drag, 1);
  return strip;
}

}  // namespace marvokel::settings
