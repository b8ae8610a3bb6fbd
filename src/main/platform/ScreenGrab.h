#pragma once

#include <expected>
#include <string>

#include "platform/Geometry.h"
#include "platform/RgbaImage.h"

namespace marvokel::platform {

enum class ExcludedWindows { leaveOut, keep };

// The screen as shown inside `area` (root coordinates, clipped to the root
// window). With `leaveOut`, windows marked for exclusion (CaptureExclusion.h)
// are not in the picture: what lies beneath them is rebuilt from the other
// windows' own content, and bare desktop beneath them from the root pixmap,
// else black. Any thread. Fails without a display or for an empty area.
std::expected<RgbaImage, std::string> grabScreen(const Rect& area,
                                                 ExcludedWindows excluded = ExcludedWindows::leaveOut);

}  // namespace marvokel::platform
