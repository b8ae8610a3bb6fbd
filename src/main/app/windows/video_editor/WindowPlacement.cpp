#include "app/windows/video_editor/WindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace marvokel::video_editor {

EditorPlacement editor_placement(std::optional<QRect> area, std::optional<std::pair<float, float>> remembered) {
  const QRect visible = area.value_or(QRect(QPoint(0, 0), kDefaultEditorSize));
  double wanted_width = kDefaultEditorSize.width();
  double wanted_height = kDefaultEditorSize.height();
  if (remembered && std::isfinite(remembered->first) && std::isfinite(remembered->second) && remembered->first > 0 &&
      remembered->second > 0) {
    wanted_width = remembered->first;
    wanted_height = remembered->second;
  }
  const double width = std::min(wanted_width, std::max<double>(visible.width() - kEditorScreenMargin, 1));
  const double height = std::min(wanted_height, std::max<double>(visible.height() - kEditorScreenMargin, 1));
  const int w = static_cast<int>(std::lround(width));
  const int h = static_cast<int>(std::lround(height));
  const int x = visible.x() + std::max((visible.width() - w) / 2, 0);
  const int y = visible.y() + std::max((visible.height() - h) / 2, 0);
  return {QRect(x, y, w, h),
          QSize(std::min(w, kEditorMinimumCap.width()), std::min(h, kEditorMinimumCap.height()))};
}

}  // namespace marvokel::video_editor
