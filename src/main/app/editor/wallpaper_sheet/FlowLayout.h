#pragma once

#include <QLayout>
#include <QList>

namespace marvokel::wallpaper_sheet {

// Lays its items out left to right, wrapping to a new row when the next one
// does not fit; `gap` between items and rows. Items keep their preferred
// size (never wider than the row), centred in the row's height. A filling
// item needs only its minimum width to join a row and then takes the room
// the row leaves, with the height it wants at that width (a title that wraps
// beside a button, which goes below it when they do not fit side by side).
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(int gap, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void add_filling(QWidget* widget);

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  QList<const QLayoutItem*> filling_;
  int gap_;
};

}  // namespace marvokel::wallpaper_sheet
