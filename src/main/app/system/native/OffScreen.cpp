#include "app/system/native/OffScreen.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "app/system/native/NativeWindow.h"
#include "platform/DamageWatch.h"
#include "platform/ToolkitWindows.h"

namespace marvokel::native {

void hide_until_off_screen(QWidget* window, QObject* context, std::function<void()> then) {
  QPointer<QObject> alive(context);
  auto run = [alive, then = std::move(then)] {
    if (alive) then();
  };
  const auto on_ui_thread = [](std::function<void()> call) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
  };
  if (!window || !window->isVisible()) {
    hide_window(window);
    return on_ui_thread(std::move(run));
  }
  const double scale = window->devicePixelRatioF();
  const QRect frame = window->frameGeometry();
  const platform::Rect covered{static_cast<int>(std::floor(frame.x() * scale)),
                               static_cast<int>(std::floor(frame.y() * scale)),
                               static_cast<int>(std::ceil(frame.width() * scale)),
                               static_cast<int>(std::ceil(frame.height() * scale))};
  // Watching before the window goes, so that no drawing after it is missed.
  std::shared_ptr<platform::DamageWatch> watch = platform::DamageWatch::watchScreen();
  hide_window(window);
  platform::syncToolkit();
  if (!watch) return on_ui_thread(std::move(run));
  QThreadPool::globalInstance()->start([watch, covered, run = std::move(run), on_ui_thread]() mutable {
    if (!watch->waitUntilRedrawn(covered, kOffScreenLimit)) {
      fmt::print(stderr, "[window] the screen was not drawn again where a window went within {} ms\n",
                 kOffScreenLimit.count());
    }
    on_ui_thread(std::move(run));
  });
}

}  // namespace marvokel::native
