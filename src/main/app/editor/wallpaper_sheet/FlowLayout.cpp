#include "app/editor/wallpaper_sheet/FlowLayout.h"

#include <algorithm>
#include <vector>

#include <QWidget>

namespace marvokel::wallpaper_sheet {

FlowLayout::FlowLayout(int gap, QWidget* parent) : QLayout(parent), gap_(gap) { setContentsMargins(0, 0, 0, 0); }

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return int(items_.size()); }
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  filling_.removeOne(item);
  return item;
}
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

void FlowLayout::add_filling(QWidget* widget) {
  addWidget(widget);
  filling_.append(items_.back());
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const int width = std::max(rect.width(), 1);
  // Rows of items with the widths they join them with.
  struct Placed {
    QLayoutItem* item;
    int width;
    bool fills;
  };
  std::vector<std::vector<Placed>> rows(1);
  int used = 0;
  for (QLayoutItem* item : items_) {
    if (item->widget() && item->widget()->isHidden()) continue;
    const bool fills = filling_.contains(item);
    const int wanted = std::min(fills ? item->minimumSize().width() : item->sizeHint().width(), width);
    if (!rows.back().empty() && used + gap_ + wanted > width) {
      rows.emplace_back();
      used = 0;
    }
    used += (rows.back().empty() ? 0 : gap_) + wanted;
    rows.back().push_back({item, wanted, fills});
  }
  int y = rect.y();
  bool first_row = true;
  for (std::vector<Placed>& row : rows) {
    if (row.empty()) continue;
    int taken = gap_ * int(row.size() - 1);
    for (const Placed& placed : row) taken += placed.width;
    // The room left goes to the row's filling items.
    int fillers = int(std::count_if(row.begin(), row.end(), [](const Placed& p) { return p.fills; }));
    int room = std::max(width - taken, 0);
    for (Placed& placed : row) {
      if (!placed.fills) continue;
      const int share = room / fillers--;
      placed.width += share;
      room -= share;
    }
    std::vector<int> heights;
    int row_height = 0;
    for (const Placed& placed : row) {
      const int height = placed.item->hasHeightForWidth() ? placed.item->heightForWidth(placed.width)
                                                          : placed.item->sizeHint().height();
      heights.push_back(height);
      row_height = std::max(row_height, height);
    }
    if (!first_row) y += gap_;
    first_row = false;
    if (apply) {
      int x = rect.x();
      for (std::size_t i = 0; i < row.size(); ++i) {
        row[i].item->setGeometry(QRect(x, y + (row_height - heights[i]) / 2, row[i].width, heights[i]));
        x += row[i].width + gap_;
      }
    }
    y += row_height;
  }
  return y - rect.y();
}

}  // namespace marvokel::wallpaper_sheet
