#pragma once

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "app/theme/Palette.h"

// The shared pieces of the editors' background grids: square tiles, the
// loading tile, the placeholder inside a tile and the section label. The
// editors choose sizes, contents, labels and layout. UI thread.
namespace marvokel::background_controls {

inline constexpr int kTileCornerRadius = 6;
inline constexpr int kTilePadding = 2;
inline constexpr int kTileBorderWidth = 2;
inline constexpr int kPlaceholderCornerRadius = 2;
inline constexpr int kLoaderSize = 16;
inline constexpr int kSectionLabelSize = 12;

// The slots the tile's border takes.
inline constexpr std::size_t kSelectedBorderSlot = 34;  // the accent at 52 % alpha
inline constexpr std::size_t kHoverBorderSlot = theme::Palette::kBorder;
inline constexpr std::size_t kPlaceholderSlot = 31;

// The tile's tooltip: the label, or "Background" without one, with
// " (selected)" when selected.
QString tile_tooltip(const QString& label, bool selected);

// A 12-pixel, weight-500 label, muted (slot 32) or in the text colour (slot 1).
QLabel* section_label(const QString& text, const theme::Palette& palette, bool muted, QWidget* parent = nullptr);

struct TileOptions {
  QString id{};
  int size = 0;  // the tile is size x size
  bool selected = false;
  QString label{};
  QWidget* content = nullptr;         // taken over by the tile
  std::function<void()> on_click{};   // the caller binds the tile's value
};

// A selectable square tile: a button whose "visual" box draws the selection
// or hover border around the caller's content.
class Tile : public QAbstractButton {
  Q_OBJECT

 public:
  Tile(TileOptions options, const theme::Palette& palette, QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  // The colour the border is drawn in now; none: transparent.
  std::optional<QColor> border_color() const;
  QWidget* visual() const { return visual_; }
  QWidget* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool selected_;
  bool hovered_ = false;
  QColor selected_border_, hover_border_;
  QWidget* visual_;
  QWidget* content_;
};

Tile* tile(TileOptions options, const theme::Palette& palette, QWidget* parent = nullptr);

// A tile's stand-in content: a filled, slightly rounded box centring its child.
class Placeholder : public QWidget {
  Q_OBJECT

 public:
  explicit Placeholder(const theme::Palette& palette, QWidget* child = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
};

Placeholder* placeholder(const theme::Palette& palette, QWidget* child = nullptr, QWidget* parent = nullptr);

// An unselected tile showing the loader ("{id}-spinner") in a placeholder,
// while the thumbnail is being prepared.
Tile* loading_tile(const QString& id, int size, const theme::Palette& palette, QWidget* parent = nullptr);

}  // namespace marvokel::background_controls
