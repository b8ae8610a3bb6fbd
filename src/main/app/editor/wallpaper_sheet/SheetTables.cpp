#include "app/editor/wallpaper_sheet/SheetTables.h"

#include <cmath>

namespace marvokel::wallpaper_sheet {

const FrameStyleEntry* find_frame_style(std::string_view value) {
  for (const auto& entry : kFrameStyles)
    if (entry.value == value) return &entry;
  return nullptr;
}

long long rounded(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<long long>(std::round(value));  // std::round rounds halves away from zero
}

}  // namespace marvokel::wallpaper_sheet
