#include "app/main/WindowClosed.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace marvokel::main {
namespace {

class WindowCloseWatcher final : public QObject {
 public:
  explicit WindowCloseWatcher(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~WindowCloseWatcher() override {
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A hide the window system reports on its own (minimising) is no close.
    if (event->type() != QEvent::Hide || event->spontaneous()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->isWindow()) handler_(widget);
    return false;
  }

 private:
  std::function<void(QWidget*)> handler_;
};

}  // namespace

std::unique_ptr<QObject> watch_window_closes(std::function<void(QWidget*)> handler) {
  return std::make_unique<WindowCloseWatcher>(std::move(handler));
}

}  // namespace marvokel::main
