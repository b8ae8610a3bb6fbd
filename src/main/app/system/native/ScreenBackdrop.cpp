#include "app/system/native/ScreenBackdrop.h"

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ScreenGrab.h"
#include "platform/ToolkitWindows.h"

namespace marvokel::native {

bool compositing_manager_running() { return platform::compositorRunning(); }

std::optional<QImage> grab_backdrop(const QRect& area) {
  auto grabbed = platform::grabScreen({area.x(), area.y(), area.width(), area.height()},
                                      platform::ExcludedWindows::keep);
  if (!grabbed) return std::nullopt;
  // RGB32 paints onto the window's RGB32 backing store as a plain copy;
  // RGBA8888 would be converted on every repaint. Red and blue change places
  // in the grab's own buffer, which the image then takes over: a copy of a
  // full screen is a fresh allocation of megabytes to fault in. When the
  // picture goes, its buffer is kept for the next grab for the same reason.
  auto* pixels = new std::vector<std::uint8_t>(std::move(grabbed->pixels));
  for (std::size_t i = 0; i + 3 < pixels->size(); i += 4) std::swap((*pixels)[i], (*pixels)[i + 2]);
  return QImage(
      pixels->data(), grabbed->width, grabbed->height, grabbed->width * 4, QImage::Format_RGB32,
      [](void* owned) {
        auto* pixels = static_cast<std::vector<std::uint8_t>*>(owned);
        platform::keepPixelsForGrabs(std::move(*pixels));
        delete pixels;
      },
      pixels);
}

void prepare_backdrop_grabs() {
  if (compositing_manager_running()) return;
  // Kept for the process's life: joined at exit, long after it ended.
  static const std::jthread warm_up = platform::startGrabWarmUp();
}

void release_kept_grabs() { platform::releaseKeptGrabMemory(); }

void push_window_requests() { platform::syncToolkit(); }

}  // namespace marvokel::native
