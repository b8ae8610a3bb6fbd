#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <QImage>
#include <QWidget>

#include "app/history_store/HistoryItem.h"
#include "app/windows/history/Thumbnails.h"

namespace marvokel::history_window {

using history_store::HistoryItem;
class HistoryWindow;

// How one entry is drawn: a list row or a grid card, and its sizes.
struct EntryShape {
  bool list = false;
  double width = 0;         // card width (grid)
  double thumb_width = 80;  // thumbnail box
  double thumb_height = 48;
  bool compact = false;     // list row with the thumbnail above the text
  bool narrow = false;      // viewport below 320: row actions over the thumbnail
  bool show_polish = false; // the Polish button fits and is available
  double overlay_inset = 4; // grid: the hover overlay's inset
};

// The thumbnail box of one entry: a spinner while no cache entry exists, the
// image, or "No preview"; a play disc over recordings.
class ThumbnailBox : public QWidget {
  Q_OBJECT

 public:
  ThumbnailBox(const HistoryItem& item, const std::optional<ThumbnailEntry>& thumbnail, QSize size, bool card,
               QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool video_;
  bool card_;
  bool pending_;  // no cache entry yet
  QImage image_;
};

// One row ("history-row-{id}") or card ("history-card-{id}"): click opens,
// hover and the context menu go to the window, action buttons show while
// hovered or keyboard-selected.
class EntryView : public QWidget {
  Q_OBJECT

 public:
  EntryView(HistoryWindow& window, const HistoryItem& item, std::size_t position,
            const std::optional<ThumbnailEntry>& thumbnail, const EntryShape& shape, QWidget* parent = nullptr);

  const std::string& id() const { return id_; }
  std::size_t position() const { return position_; }
  // Hover highlight, selection ring and the action buttons.
  void set_state(bool hovered, bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  HistoryWindow& window_;
  std::string id_;
  std::size_t position_;
  bool list_;
  bool hovered_ = false, selected_ = false;
  QWidget* actions_ = nullptr;
};

}  // namespace marvokel::history_window
