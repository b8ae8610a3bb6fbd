#include "app/editor/wallpaper_sheet/SliderRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "app/editor/wallpaper_sheet/SheetTables.h"

namespace marvokel::wallpaper_sheet {
namespace {

void style_caption(QLabel* label, const QColor& color) {
  QFont font = label->font();
  font.setPixelSize(12);
  font.setWeight(QFont::Medium);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

}  // namespace

SliderRow::SliderRow(const QString& id, const QString& caption, int maximum, const theme::Palette& palette,
                     std::function<void(double)> on_change, QWidget* parent)
    : QWidget(parent),
      text_(palette.qcolor(theme::Palette::kText)),
      muted_(palette.qcolor(theme::Palette::kMutedText)) {
  setObjectName(id + "-row");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* heading = new QHBoxLayout;
  caption_ = new QLabel(caption, this);
  caption_->setObjectName(id + "-caption");
  value_ = new QLabel("0", this);
  value_->setObjectName(id + "-value");
  style_caption(caption_, text_);
  style_caption(value_, text_);
  heading->addWidget(caption_);
  heading->addStretch(1);
  heading->addWidget(value_);
  column->addLayout(heading);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(id);
  slider_->setRange(0, maximum);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  column->addWidget(slider_);
  connect(slider_, &QSlider::valueChanged, this, [this, on_change = std::move(on_change)](int value) {
    value_->setText(QString::number(value));
    if (on_change) on_change(double(value));
  });
}

void SliderRow::set_value(double value) {
  value_->setText(QString::number(rounded(value)));
  const QSignalBlocker block(slider_);
  slider_->setValue(int(std::clamp<long long>(rounded(value), slider_->minimum(), slider_->maximum())));
}

void SliderRow::set_row_enabled(bool enabled) {
  slider_->setEnabled(enabled);
  style_caption(caption_, enabled ? text_ : muted_);
}

QString SliderRow::value_text() const { return value_->text(); }

}  // namespace marvokel::wallpaper_sheet
