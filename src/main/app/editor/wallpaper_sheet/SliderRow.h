#pragma once

#include <functional>

#include <QWidget>

#include "app/theme/Palette.h"

class QLabel;
class QSlider;

namespace marvokel::wallpaper_sheet {

// A caption with the value (rounded to a whole number) on the right and a
// slider below, 0 to `maximum` in steps of 1; the slider carries the row's
// id. Moving it reports the new value. Setting the value from outside
// reports nothing, so a render never echoes a change back.
class SliderRow : public QWidget {
  Q_OBJECT

 public:
  SliderRow(const QString& id, const QString& caption, int maximum, const theme::Palette& palette,
            std::function<void(double)> on_change, QWidget* parent = nullptr);

  void set_value(double value);
  // Disabled rows show a muted caption and take no input.
  void set_row_enabled(bool enabled);

  QSlider* slider() const { return slider_; }
  QString value_text() const;

 private:
  QLabel* caption_;
  QLabel* value_;
  QSlider* slider_;
  QColor text_, muted_;
};

}  // namespace marvokel::wallpaper_sheet
