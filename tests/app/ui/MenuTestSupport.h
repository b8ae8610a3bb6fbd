#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <chrono>

#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/ui/menu/MenuState.h"

namespace marvokel::menu::test {

// Time the menu state reads; moves only when told.
struct FakeClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  void advance(std::chrono::milliseconds by) { now += by; }
  Clock clock() {
    return [this] { return now; };
  }
};

inline void click(QWidget* widget, QPoint at = QPoint(2, 2)) {
  const QPointF local(at), global(widget->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

inline std::vector<MenuItem> three_items(int* chosen = nullptr) {
  std::vector<MenuItem> items;
  for (int i = 0; i < 3; ++i) {
    items.push_back(MenuItem{.label = "Item " + std::to_string(i), .icon = "copy", .action = [chosen, i] {
                               if (chosen) *chosen = i;
                             }});
  }
  return items;
}

}  // namespace marvokel::menu::test
