#include "app/system/native/NativeWindow.h"

#include <QPointer>
#include <QWidget>

#include <cmath>
#include <memory>

#include "app/util/JobPool.h"
#include "app/util/UiThread.h"
#include "common/log/Log.h"
#include "platform/CompositingManager.h"
#include "platform/DamageWatch.h"
#include "platform/ToolkitWindows.h"
#include "platform/WindowStacking.h"

namespace marvokel::native {

void set_window_style(QWidget* window) {
  if (!window) return;
  const bool shown = window->isVisible();
  window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
  // New flags take a shown window down; bring it back as it was.
  if (shown) window->show();
}

void set_animation_behavior(QWidget*) {}

void set_window_visible(QWidget* window, bool visible) {
  if (!window) return;
  if (!visible) {
    window->hide();
    return;
  }
  window->show();
  window->raise();
  window->activateWindow();
}

void hide_window(QWidget* window) { set_window_visible(window, false); }

void hide_until_off_screen(QWidget* window, QObject* context, std::function<void()> then) {
  QPointer<QObject> alive(context);
  auto run = [alive, then = std::move(then)] {
    if (alive) then();
  };
  if (!window || !window->isVisible()) {
    hide_window(window);
    return util::post_to_ui(std::move(run));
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
  if (!watch) return util::post_to_ui(std::move(run));
  // A compositing manager may fade the window out: a few frames without
  // drawing there tell the fade is over. The X server draws once.
  const auto quiet = platform::compositorRunning() ? kOffScreenQuiet : std::chrono::milliseconds(0);
  util::job_pool()->start([watch, covered, quiet, run = std::move(run)]() mutable {
    if (!watch->waitUntilRedrawn(covered, quiet, kOffScreenLimit)) {
      log::warning("window", "the screen was not drawn again where a window went within {} ms",
                   kOffScreenLimit.count());
    }
    util::post_to_ui(std::move(run));
  });
}

void set_layer_gravity(QWidget*, bool) {}

void keep_at_level(QWidget* window, WindowLevel level) {
  switch (level) {
    case WindowLevel::CaptureOverlay: platform::keepAtLevel(window, platform::kCaptureOverlayLevel); return;
    case WindowLevel::OverOverlay: platform::keepAtLevel(window, platform::kOverOverlayPanelLevel); return;
    case WindowLevel::AboveApplications: platform::keepAtLevel(window, platform::kAboveApplicationsLevel); return;
  }
}

void float_above_applications(QWidget* window) {
  if (window == nullptr) return;
  window->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
  keep_at_level(window, WindowLevel::AboveApplications);
}

void restack_at_level(QWidget* window) { platform::restackAtLevel(window); }

bool is_tray_icon_window(const QWidget* window) { return window && window->inherits("QSystemTrayIconSys"); }

void shape_to_content(QWidget* window) { platform::shapeToContent(window); }

bool reduce_transparency() { return true; }

WindowBackground window_background() {
  return reduce_transparency() ? WindowBackground::Opaque : WindowBackground::Blurred;
}

}  // namespace marvokel::native
