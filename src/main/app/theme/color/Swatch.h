#pragma once

#include <optional>
#include <string_view>

#include <QString>
#include <QWidget>

#include "app/theme/color/Color.h"

namespace marvokel::color {

// A 12 x 12 square of one colour with a light grey outline.
class Swatch : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSize = 12;

  explicit Swatch(Hsla color, QWidget* parent = nullptr);
  const Hsla& color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Hsla color_;
};

Swatch* swatch(Hsla color, QWidget* parent = nullptr);
// The swatch (when a colour is given) and the label, centred in one row.
QWidget* swatch_row(std::optional<Hsla> color, const QString& label, QWidget* parent = nullptr);
Swatch* swatch_from_text(std::string_view text, QWidget* parent = nullptr);

}  // namespace marvokel::color
