#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

// The popover's own inputs: the saturation/value area, the hue slider and
// the swatch buttons. Each paints itself and reports what the user picked.
// UI thread.
namespace marvokel::color_picker {

inline constexpr int kAreaWidth = 230;
inline constexpr int kAreaHeight = 173;  // 172.5, rounded up to whole pixels
inline constexpr int kHueHeight = 12;
inline constexpr int kSwatchSize = 20;

// Saturation left to right, value bottom to top, for one hue.
class ColorArea : public QWidget {
  Q_OBJECT

 public:
  explicit ColorArea(QWidget* parent = nullptr);
  void set_color(float hue, float saturation, float value);
  // Saturation and value at a point of the area, each clamped to [0, 1].
  std::pair<float, float> at(QPointF point) const;

 Q_SIGNALS:
  void picked(float saturation, float value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  float hue_ = 0, saturation_ = 0, value_ = 0;
};

// Hue from 0 at the left end to 360 at the right.
class HueSlider : public QWidget {
  Q_OBJECT

 public:
  explicit HueSlider(QWidget* parent = nullptr);
  void set_hue(float hue);
  // The hue at an x position, clamped to [0, 360).
  float at(qreal x) const;

 Q_SIGNALS:
  void picked(float hue);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  float hue_ = 0;
};

// One of the owner's colours; clicking picks it.
class SwatchButton : public QAbstractButton {
  Q_OBJECT

 public:
  SwatchButton(std::string color_text, QColor outline, QWidget* parent = nullptr);
  const std::string& color_text() const { return color_text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string color_text_;
  QColor fill_, outline_;
};

}  // namespace marvokel::color_picker
