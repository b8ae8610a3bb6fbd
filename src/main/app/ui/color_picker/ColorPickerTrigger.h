#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QVariantAnimation>

#include "app/theme/Palette.h"
#include "app/ui/color_picker/ColorPickerPopover.h"
#include "app/ui/color_picker/PopoverModel.h"
#include "app/ui/primitives/Button.h"

namespace marvokel::icon {
class Icon;
}

namespace marvokel::color_picker {

inline constexpr int kTriggerWidth = 54;
inline constexpr int kTriggerHeight = 28;
inline constexpr int kTriggerCornerRadius = 6;
inline constexpr int kTriggerPadding = 8;
inline constexpr int kPopoverOffset = 4;
inline constexpr int kChevronSize = 14;
inline constexpr int kChevronOpenMs = 150;

// The trigger's chevron: "chevron-down", turned half a turn while the
// popover is open (animated "chevron-open", eased), unturned at once when
// closed.
class SectionChevron : public QObject {
  Q_OBJECT

 public:
  SectionChevron(const QColor& color, QWidget* parent);
  void set_open(bool open);
  icon::Icon* icon() const { return icon_; }

 private:
  icon::Icon* icon_;
  QVariantAnimation* animation_;
};

// The chevron of a collapsible section, as the trigger shows it.
SectionChevron* collapsible_section(const QColor& color, QWidget* parent);

// The small kit button showing the current colour; clicking it opens or
// closes the popover below it. Element id "color-control". UI thread.
class ColorPickerTrigger : public primitives::KitButton {
  Q_OBJECT

 public:
  // `provider` must outlive the trigger, as for every kit button.
  ColorPickerTrigger(const theme::ThemeProvider& provider, const theme::Palette& palette, std::string color,
                     std::vector<std::string> swatches, ChangeCallback on_change, QWidget* parent = nullptr);

  // The owner's colour changed (the owner stores what the callback told it).
  void set_color(std::string color);
  const std::string& color() const { return color_; }
  // Drawn lower while the control is disabled.
  void set_opacity(qreal opacity);

  bool is_open() const { return state_.is_open(); }
  ColorPickerPopover* popover() const { return popover_; }
  SectionChevron* chevron() const { return chevron_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void toggle();
  void popover_closed();

  const theme::ThemeProvider& provider_;
  std::string color_;
  std::vector<std::string> swatches_;
  ChangeCallback on_change_;
  theme::Palette palette_;
  PopoverState state_;
  QPointer<ColorPickerPopover> popover_;
  QWidget* swatch_holder_;
  SectionChevron* chevron_;
};

}  // namespace marvokel::color_picker
