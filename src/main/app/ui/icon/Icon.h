#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include "app/ui/icon/IconDocuments.h"

class QSvgRenderer;
class QTimer;

namespace marvokel::icon {

// An icon document rasterised at `pixels`, every painted pixel in `tint`
// with the document's coverage as alpha.
QImage render_tinted(QSvgRenderer& renderer, QSize pixels, const QColor& tint);

// A line icon of size x size pixels, tinted with the widget's text colour
// (QPalette::WindowText) and turned by `rotation` turns about its centre.
// Without a path it keeps its box and paints nothing.
class Icon : public QWidget {
  Q_OBJECT

 public:
  Icon(std::optional<std::string> path, int size, float stroke_width = kDefaultStrokeWidth, QWidget* parent = nullptr);
  ~Icon() override;

  bool has_path() const { return path_.has_value(); }
  const std::optional<std::string>& path() const { return path_; }
  float stroke_width() const { return stroke_width_; }
  // The cached document this icon paints; null without a path.
  const IconDocument* document() const;

  float rotation() const { return rotation_; }
  void set_rotation(float turns);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<std::string> path_;
  float stroke_width_;
  float rotation_ = 0;
  std::unique_ptr<QSvgRenderer> renderer_;  // made at the first paint
};

// The named icon in a size x size box; an unknown name gives the same box,
// empty.
Icon* icon_element(std::string_view name, int size, QWidget* parent = nullptr);

// The named icon for a native menu entry or button: size x size points at the
// application's scale, tinted with `tint`. Null for an unknown name.
QIcon tinted_icon(std::string_view name, int size, const QColor& tint);

// The filled play triangle, tinted like an icon.
class PlayGlyph : public QWidget {
  Q_OBJECT

 public:
  explicit PlayGlyph(int size, QWidget* parent = nullptr);
  ~PlayGlyph() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<QSvgRenderer> renderer_;
};

// One turn of the loader takes this long.
inline constexpr int kLoaderPeriodMs = 1000;
// The loader's rotation in turns [0, 1) after `elapsed_ms` of spinning.
float loader_rotation(qint64 elapsed_ms);

// The spinner: the "loader2" icon turning once per period, under the
// caller's element id.
class Loader : public Icon {
  Q_OBJECT

 public:
  Loader(const QString& id, int size, QWidget* parent = nullptr);

 private:
  QTimer* frames_;
  QElapsedTimer clock_;
};

}  // namespace marvokel::icon
