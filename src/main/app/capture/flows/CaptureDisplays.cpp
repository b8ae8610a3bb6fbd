#include "app/capture/flows/CaptureDisplays.h"

#include <algorithm>

#include "app/system/native/Screens.h"

namespace marvokel::capture {

std::vector<CaptureDisplay> capture_displays(std::vector<platform::Display> displays) {
  std::vector<CaptureDisplay> list;
  for (const auto& display : displays)
    list.push_back({display.id, display.id, native::display_bounds(display), native::display_scale(display),
                    display.primary});
  std::ranges::stable_partition(list, [](const CaptureDisplay& display) { return display.primary; });
  return list;
}

std::vector<CaptureDisplay> list_displays() { return capture_displays(native::displays()); }

}  // namespace marvokel::capture
