#pragma once

#include <cstdint>
#include <vector>

#include <QRectF>

namespace marvokel::platform {
struct Display;
}

namespace marvokel::capture {

// One display as the screen and display-pick flows see it.
struct CaptureDisplay {
  std::uint32_t id = 0;
  std::uint64_t key = 0;  // the same id as a 64-bit key
  QRectF bounds;          // global logical coordinates
  double scale = 1;
  bool primary = false;
};

// The displays, the primary first, the others in the platform's order.
std::vector<CaptureDisplay> list_displays();
// The same for a given platform list (tests give their own).
std::vector<CaptureDisplay> capture_displays(std::vector<platform::Display> displays);

}  // namespace marvokel::capture
