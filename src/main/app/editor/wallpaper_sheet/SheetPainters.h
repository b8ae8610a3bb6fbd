#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QWidget>

#include "app/editor/wallpaper_sheet/SheetTables.h"

// Small painted pieces of the sheet: gradient previews, image thumbnails and
// the window-frame miniatures. UI thread.
namespace marvokel::wallpaper_sheet {

// The linear gradient of a box, CSS style: 0 degrees runs bottom to top,
// 90 left to right, from `first` to `last`.
QLinearGradient css_linear_gradient(QRectF box, double angle_degrees, const QColor& first, const QColor& last);

// The first colour of a list ("#000000" when empty) and the last ("#ffffff").
QColor gradient_start(const std::vector<std::string>& colors);
QColor gradient_end(const std::vector<std::string>& colors);

// A rounded box filled with a gradient, or with an image covering it.
class FillPreview : public QWidget {
  Q_OBJECT

 public:
  explicit FillPreview(int radius, QWidget* parent = nullptr);

  void set_gradient(const std::vector<std::string>& colors, double angle);
  void set_image(QImage image);
  void clear();

  // What is painted: a gradient, an image or nothing.
  bool shows_gradient() const { return mode_ == Mode::Gradient; }
  bool shows_image() const { return mode_ == Mode::Image; }
  QColor start_color() const { return start_; }
  QColor end_color() const { return end_; }
  double angle() const { return angle_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  enum class Mode { None, Gradient, Image };
  Mode mode_ = Mode::None;
  int radius_;
  QColor start_, end_;
  double angle_ = 0;
  QImage image_;
};

// The miniature window of a frame-style tile: "No frame" in a dashed outline
// for "none", else the outline, title bar with its bottom line and the body,
// with the macOS dots or the Windows glyphs.
class FrameMiniature : public QWidget {
  Q_OBJECT

 public:
  FrameMiniature(const FrameStyleEntry& style, QColor dash_color, QColor text_color, QWidget* parent = nullptr);

  const FrameStyleEntry& style() const { return style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const FrameStyleEntry& style_;
  QColor dash_color_;
  QColor text_color_;
};

}  // namespace marvokel::wallpaper_sheet

#include <QAbstractButton>

namespace marvokel::wallpaper_sheet {

// A square colour button with rounded corners; an accent border when
// highlighted.
class SwatchButton : public QAbstractButton {
  Q_OBJECT

 public:
  SwatchButton(const QString& id, int size, QColor accent, QWidget* parent = nullptr);

  void set_fill(const QColor& fill);
  void set_highlighted(bool highlighted);
  QColor fill() const { return fill_; }
  bool highlighted() const { return highlighted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  QColor accent_;
  bool highlighted_ = false;
};

// A frame-style tile of the sheet ("frame-{style}", accessible name
// "{label} frame"): the miniature over its label, an accent border when it
// is the current style.
class FrameTile : public QAbstractButton {
  Q_OBJECT

 public:
  FrameTile(const FrameStyleEntry& style, QColor accent, QColor border, QColor muted, QColor text,
            QWidget* parent = nullptr);

  const FrameStyleEntry& style() const { return style_; }
  void set_current(bool current);
  bool current() const { return current_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const FrameStyleEntry& style_;
  QColor accent_, border_;
  bool current_ = false;
};

// The colour a CSS colour text paints (opaque black when it does not parse).
QColor css_qcolor(std::string_view text);

}  // namespace marvokel::wallpaper_sheet
