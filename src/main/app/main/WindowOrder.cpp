#include "app/main/WindowOrder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace marvokel::main {
namespace {

class RaiseOrderWatcher final : public QObject {
 public:
  explicit RaiseOrderWatcher(QObject* application) : QObject(application) { application->installEventFilter(this); }

  // Position in the raise order, -1 for a window never brought forward.
  std::ptrdiff_t rank_of(const QWidget* window) const {
    const auto found = std::ranges::find(raised_, window);
    return found == raised_.end() ? -1 : std::distance(raised_.begin(), found);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // raise() sends ZOrderChange; a window the window manager brings forward
    // is activated.
    if (event->type() != QEvent::ZOrderChange && event->type() != QEvent::WindowActivate) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow()) return false;
    std::erase_if(raised_, [&](const QPointer<QWidget>& entry) { return entry.isNull() || entry == widget; });
    raised_.emplace_back(widget);
    return false;
  }

 private:
  std::vector<QPointer<QWidget>> raised_;
};

QPointer<RaiseOrderWatcher>& watcher() {
  static QPointer<RaiseOrderWatcher> instance;
  return instance;
}

}  // namespace

void watch_window_order() {
  if (watcher() || QCoreApplication::instance() == nullptr) return;
  watcher() = new RaiseOrderWatcher(QCoreApplication::instance());
}

std::vector<QWidget*> back_to_front(std::vector<QWidget*> windows) {
  if (const RaiseOrderWatcher* order = watcher()) {
    std::ranges::stable_sort(windows, {}, [order](const QWidget* window) { return order->rank_of(window); });
  }
  return windows;
}

}  // namespace marvokel::main
