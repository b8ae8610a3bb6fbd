#include "app/system/native/ScreenBackdrop.h"

#include "platform/RgbaQImage.h"
#include "platform/ScreenGrab.h"
#include "platform/ToolkitWindows.h"

namespace marvokel::native {

bool compositing_manager_running() { return platform::compositorRunning(); }

std::optional<QImage> grab_backdrop(const QRect& area) {
  auto grabbed = platform::grabScreen({area.x(), area.y(), area.width(), area.height()},
                                      platform::ExcludedWindows::keep);
  if (!grabbed) return std::nullopt;
  // The image takes the grab's pixels over: a copy of a full screen is a
  // fresh allocation of megabytes to fault in.
  return platform::toQImage(std::move(*grabbed));
}

void push_window_requests() { platform::syncToolkit(); }

}  // namespace marvokel::native
