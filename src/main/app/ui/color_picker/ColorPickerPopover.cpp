#include "app/ui/color_picker/ColorPickerPopover.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/system/native/NativeWindow.h"
#include "app/theme/Fonts.h"
#include "app/ui/primitives/Panels.h"
#include "app/ui/primitives/PopupPlacement.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Inputs.h"
#include "app/ui/tooltip/HoverTooltip.h"

namespace marvokel::color_picker {
namespace {

// Room around the body for its shadows, which reach 40 below it.
constexpr QMargins kShadowRoom(20, 4, 20, 40);

const primitives::ShadowSpec kWideShadow{QColor(0, 0, 0, 26), 0, 20, 25, -5};
const primitives::ShadowSpec kNearShadow{QColor(0, 0, 0, 26), 0, 8, 10, -6};

// The popover's body: background, border and rounded corners.
class PopoverBody : public QWidget {
 public:
  PopoverBody(QColor background, QColor border) : background_(background), border_(border) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 1));
    painter.setBrush(background_);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPopoverCornerRadius, kPopoverCornerRadius);
  }

 private:
  QColor background_, border_;
};

QWidget* swatch_row(const std::vector<std::string>& swatches, const QColor& outline, ColorPickerPopover* popover) {
  auto* row = new QWidget;
  row->setObjectName("color-swatches");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSwatchGap);
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    if (i > 0) layout->addStretch(1);
    auto* swatch = new SwatchButton(swatches[i], outline);
    QObject::connect(swatch, &QAbstractButton::clicked, popover,
                     [popover, text = swatches[i]] { popover->apply(text_to_hsv(text)); });
    layout->addWidget(swatch);
  }
  return row;
}

}  // namespace

ColorPickerPopover::ColorPickerPopover(PopoverModel& model, const theme::ThemeProvider& provider,
                                       const theme::Palette& palette, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      model_(model),
      owner_(owner),
      body_(new PopoverBody(palette.qcolor(theme::Palette::kMenuBackground), palette.qcolor(theme::Palette::kBorder))),
      area_(new ColorArea),
      hue_(new HueSlider),
      random_(primitives::icon_button(provider, "color-random", "shuffle")),
      hex_(primitives::input_with_text(QString::fromStdString(model.field_text()))) {
  setAttribute(Qt::WA_TranslucentBackground);
  native::shape_to_content(this);
  // A click on the trigger that closes the popover must not reopen it.
  setAttribute(Qt::WA_NoMouseReplay);
  setAttribute(Qt::WA_DeleteOnClose);

  // One drop shadow per widget: the wide one on a holder, the near one on the body.
  auto* holder = new QWidget(this);
  auto* holder_layout = new QVBoxLayout(holder);
  holder_layout->setContentsMargins(0, 0, 0, 0);
  holder_layout->addWidget(body_);
  primitives::apply_shadow(holder, kWideShadow);
  primitives::apply_shadow(body_, kNearShadow);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kShadowRoom);
  outer->addWidget(holder);

  body_->setObjectName("color-picker-popover");
  body_->setFixedWidth(kPopoverWidth);
  theme::geist_font(body_);
  QPalette text = body_->palette();
  text.setColor(QPalette::WindowText, palette.qcolor(theme::Palette::kText));
  body_->setPalette(text);

  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(kPopoverPadding, kPopoverPadding, kPopoverPadding, kPopoverPadding);
  column->setSpacing(kPopoverGap);
  column->addWidget(swatch_row(model_.swatches(), palette.qcolor(theme::Palette::kBorder), this));
  column->addWidget(area_, 0, Qt::AlignHCenter);

  auto* hue_row = new QHBoxLayout;
  hue_row->setSpacing(kHueRowGap);
  hue_row->addWidget(hue_, 1, Qt::AlignVCenter);
  hue_row->addWidget(random_, 0, Qt::AlignVCenter);
  tooltip::appkit_hover_tooltip(random_, QStringLiteral("Choose a random color"));
  column->addLayout(hue_row);

  hex_->setObjectName("color-hex");
  column->addWidget(hex_);

  connect(area_, &ColorArea::picked, this, [this](float s, float v) { apply({model_.color().h, s, v}); });
  connect(hue_, &HueSlider::picked, this, [this](float h) { apply({h, model_.color().s, model_.color().v}); });
  connect(hex_, &QLineEdit::textEdited, this, &ColorPickerPopover::field_edited);
  connect(random_, &QAbstractButton::clicked, this, &ColorPickerPopover::apply_random);
  show_model();
}

void ColorPickerPopover::open_below(const QWidget* trigger, int gap) {
  adjustSize();
  // The shadow may leave the screen; the body stays on it.
  primitives::show_popup_below(this, trigger, gap, kShadowRoom);
}

void ColorPickerPopover::apply(Hsv color) {
  if (closed_sent_) return;  // the trigger has dropped the model
  model_.apply(color, hex_->hasFocus());
  show_model();
  if (owner_) owner_->window()->update();
}

void ColorPickerPopover::apply_random() { apply(text_to_hsv(random_color())); }

void ColorPickerPopover::show_model() {
  const Hsv& c = model_.color();
  area_->set_color(c.h, c.s, c.v);
  hue_->set_hue(c.h);
  const QString field = QString::fromStdString(model_.field_text());
  if (hex_->text() != field) hex_->setText(field);
}

void ColorPickerPopover::field_edited(const QString& text) {
  if (closed_sent_ || !model_.edit_field(text.toStdString(), hex_->hasFocus())) return;
  show_model();
  if (owner_) owner_->window()->update();
}

void ColorPickerPopover::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Every way of closing comes here (outside click, Escape, the trigger);
  // the window then deletes itself.
  if (!std::exchange(closed_sent_, true)) Q_EMIT closed();
}


}  // namespace marvokel::color_picker
