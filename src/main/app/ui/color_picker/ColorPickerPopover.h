#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "app/theme/Palette.h"
#include "app/theme/ThemeProvider.h"
#include "app/ui/color_picker/PickerControls.h"
#include "app/ui/color_picker/PopoverModel.h"
#include "app/ui/primitives/Button.h"

// The colour picker's popover window: swatches, the saturation/value area,
// the hue slider with the random-colour button, and the hexadecimal field,
// all driving one PopoverModel that the trigger keeps. A pop-up window, so a
// click outside or Escape closes it. UI thread.
namespace marvokel::color_picker {

inline constexpr int kPopoverWidth = 256;
inline constexpr int kPopoverGap = 12;
inline constexpr int kPopoverPadding = 12;
inline constexpr int kPopoverCornerRadius = 8;
inline constexpr int kSwatchGap = 4;
inline constexpr int kHueRowGap = 8;

class ColorPickerPopover : public QWidget {
  Q_OBJECT

 public:
  // `model` belongs to the trigger's popover state, which drops it on
  // closed(); `owner` is the window repainted after every change.
  ColorPickerPopover(PopoverModel& model, const theme::ThemeProvider& provider, const theme::Palette& palette,
                     QWidget* owner);

  // Shows the body `gap` below `trigger`, on the trigger's screen.
  void open_below(const QWidget* trigger, int gap);

  // Applies a colour from any of the inputs (see PopoverModel::apply).
  void apply(Hsv color);
  void apply_random();

  QWidget* body() const { return body_; }
  QLineEdit* hex_field() const { return hex_; }
  ColorArea* area() const { return area_; }
  HueSlider* hue() const { return hue_; }
  primitives::KitButton* random_button() const { return random_; }
  const PopoverModel& model() const { return model_; }

 Q_SIGNALS:
  // The window closed (click outside, Escape, the trigger); it deletes itself
  // and touches the model no more.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_model();
  void field_edited(const QString& text);

  PopoverModel& model_;
  QPointer<QWidget> owner_;
  QWidget* body_;
  ColorArea* area_;
  HueSlider* hue_;
  primitives::KitButton* random_;
  QLineEdit* hex_;
  bool closed_sent_ = false;
};

}  // namespace marvokel::color_picker
