#include "app/ui/primitives/TextStyles.h"

#include <QVBoxLayout>

namespace marvokel::primitives {
namespace {

constexpr int kTitleSize = 14, kBodySize = 14, kSmallSize = 12, kLabelLineHeight = 16;
constexpr int kTitleDescriptionGap = 2;

QLabel* text_label(const QString& text, int pixel_size, int weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  if (pixel_size > 0) font.setPixelSize(pixel_size);
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  return label;
}

void fill_width(QLabel* label) {
  label->setWordWrap(true);
  label->setMinimumWidth(0);
  label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QLabel* row_label(const QString& text, int weight, QWidget* parent) {
  QLabel* label = text_label(text, 0, weight, parent);
  label->setMinimumWidth(0);
  label->setFixedHeight(kLabelLineHeight);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  return label;
}

}  // namespace

void set_text_color(QWidget* widget, const color::Hsla& color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, color.to_qcolor());
  p.setColor(QPalette::Text, color.to_qcolor());
  p.setColor(QPalette::ButtonText, color.to_qcolor());
  widget->setPalette(p);
}

QLabel* title_text(const QString& text, const theme::Palette& palette, int weight, QWidget* parent) {
  QLabel* label = text_label(text, kTitleSize, weight, parent);
  set_text_color(label, palette[theme::Palette::kText]);
  return label;
}

QLabel* title_text_medium(const QString& text, const theme::Palette& palette, QWidget* parent) {
  return title_text(text, palette, QFont::Medium, parent);
}

QLabel* description_text(const QString& text, const theme::Palette& palette, QWidget* parent) {
  QLabel* label = text_label(text, kSmallSize, 0, parent);
  set_text_color(label, palette[theme::Palette::kMutedText]);
  fill_width(label);
  return label;
}

QLabel* body_text(const QString& text, const theme::Palette& palette, QWidget* parent) {
  QLabel* label = text_label(text, kBodySize, 0, parent);
  set_text_color(label, palette[theme::Palette::kMutedText]);
  fill_width(label);
  return label;
}

QLabel* caption_text(const QString& text, const theme::Palette& palette, QWidget* parent) {
  QLabel* label = text_label(text, kSmallSize, 0, parent);
  set_text_color(label, palette[theme::Palette::kMutedText]);
  return label;
}

QWidget* error_caption(QWidget* child, const theme::Palette& palette, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child, 0, Qt::AlignHCenter);
  QFont font = box->font();
  font.setPixelSize(kSmallSize);
  box->setFont(font);
  box->setMinimumWidth(0);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  set_text_color(box, palette[theme::Palette::kErrorText]);
  set_text_color(child, palette[theme::Palette::kErrorText]);
  return box;
}

QLabel* label_medium(const QString& text, QWidget* parent) { return row_label(text, QFont::Medium, parent); }
QLabel* label_regular(const QString& text, QWidget* parent) { return row_label(text, QFont::Normal, parent); }

QWidget* title_with_description(const QString& title, const QString& description, const theme::Palette& palette,
                                QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kTitleDescriptionGap);
  layout->addWidget(title_text(title, palette, QFont::Medium));
  layout->addWidget(description_text(description, palette));
  return column;
}

}  // namespace marvokel::primitives
