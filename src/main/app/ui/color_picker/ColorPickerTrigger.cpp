#include "app/ui/color_picker/ColorPickerTrigger.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

#include "app/theme/color/Swatch.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Easing.h"
#include "app/ui/tooltip/HoverTooltip.h"

namespace marvokel::color_picker {

SectionChevron::SectionChevron(const QColor& color, QWidget* parent)
    : QObject(parent),
      icon_(icon::icon_element("chevron-down", kChevronSize, parent)),
      animation_(new QVariantAnimation(this)) {
  QPalette p = icon_->palette();
  p.setColor(QPalette::WindowText, color);
  icon_->setPalette(p);
  animation_->setObjectName("chevron-open");
  animation_->setDuration(kChevronOpenMs);
  animation_->setStartValue(0.0f);
  animation_->setEndValue(1.0f);
  connect(animation_, &QVariantAnimation::valueChanged, icon_, [icon = icon_](const QVariant& progress) {
    icon->set_rotation(0.5f * primitives::cubic_bezier(primitives::kEaseOut, progress.toFloat()));
  });
}

void SectionChevron::set_open(bool open) {
  animation_->stop();
  if (open) {
    animation_->start();
  } else {
    icon_->set_rotation(0);
  }
}

SectionChevron* collapsible_section(const QColor& color, QWidget* parent) { return new SectionChevron(color, parent); }

ColorPickerTrigger::ColorPickerTrigger(const theme::ThemeProvider& provider, const theme::Palette& palette,
                                       std::string color, std::vector<std::string> swatches, ChangeCallback on_change,
                                       QWidget* parent)
    : KitButton(provider, parent),
      provider_(provider),
      color_(std::move(color)),
      swatches_(std::move(swatches)),
      on_change_(std::move(on_change)),
      palette_(palette),
      swatch_holder_(new QWidget(this)),
      chevron_(collapsible_section(palette.qcolor(theme::Palette::kMutedText), this)) {
  setObjectName("color-control");
  setFixedSize(kTriggerWidth, kTriggerHeight);
  QHBoxLayout* row = content();
  row->setAlignment(Qt::Alignment());
  row->setContentsMargins(kTriggerPadding, 0, kTriggerPadding, 0);
  row->setSpacing(0);
  auto* holder = new QHBoxLayout(swatch_holder_);
  holder->setContentsMargins(0, 0, 0, 0);
  holder->addWidget(color::swatch_from_text(color_));
  row->addWidget(swatch_holder_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(chevron_->icon(), 0, Qt::AlignCenter);
  tooltip::appkit_hover_tooltip(this, QStringLiteral("Choose color"));
  connect(this, &QAbstractButton::clicked, this, &ColorPickerTrigger::toggle);
}

void ColorPickerTrigger::set_color(std::string color) {
  if (color == color_) return;
  color_ = std::move(color);
  QLayout* holder = swatch_holder_->layout();
  while (QLayoutItem* item = holder->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  holder->addWidget(color::swatch_from_text(color_));
}

void ColorPickerTrigger::set_opacity(qreal opacity) {
  if (opacity >= 1) {
    setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(opacity);
  setGraphicsEffect(effect);
}

void ColorPickerTrigger::toggle() {
  // The trigger shows each colour it reports, whether or not the owner
  // hands it back through set_color.
  auto reported = std::make_shared<const std::function<void(const std::string&)>>(
      [self = QPointer<ColorPickerTrigger>(this), owner = on_change_](const std::string& text) {
        if (self) self->set_color(text);
        if (owner && *owner) (*owner)(text);
      });
  if (!state_.toggle(color_, swatches_, std::move(reported))) {
    if (popover_) popover_->close();
    return;
  }
  auto* popover = new ColorPickerPopover(*state_.model(), provider_, palette_, this);
  connect(popover, &ColorPickerPopover::closed, this, &ColorPickerTrigger::popover_closed);
  popover_ = popover;
  chevron_->set_open(true);
  popover->open_below(this, kPopoverOffset);
}

void ColorPickerTrigger::popover_closed() {
  popover_ = nullptr;
  state_.close();
  chevron_->set_open(false);
  update();
}

// The kit button's colours with the trigger's own corner radius.
void ColorPickerTrigger::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(current_background());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTriggerCornerRadius, kTriggerCornerRadius);
}

}  // namespace marvokel::color_picker
