#include "app/system/native/ScreenBackdrop.h"

#include "platform/ScreenGrab.h"
#include "platform/ToolkitWindows.h"

namespace marvokel::native {

bool compositing_manager_running() { return platform::compositorRunning(); }

std::optional<QImage> grab_backdrop(const QRect& area) {
  const auto grabbed = platform::grabScreen({area.x(), area.y(), area.width(), area.height()},
                                            platform::ExcludedWindows::keep);
  if (!grabbed) return std::nullopt;
  QImage image(grabbed->pixels.data(), grabbed->width, grabbed->height, grabbed->width * 4, QImage::Format_RGBA8888);
  return image.copy();  // the grab's buffer goes with this scope
}

}  // namespace marvokel::native
