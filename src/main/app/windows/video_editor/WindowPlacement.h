#pragma once

#include <optional>
#include <utility>

#include <QRect>
#include <QSize>

// Where the video editor opens: centred on the display's visible area, at
// the remembered size when there is one, never larger than the area less 40.
namespace marvokel::video_editor {

inline constexpr QSize kDefaultEditorSize{1280, 800};
inline constexpr QSize kEditorMinimumCap{1200, 750};
inline constexpr int kEditorScreenMargin = 40;

struct EditorPlacement {
  QRect geometry;
  QSize minimum;
};

// `area`: the display's visible area, none without a display (1280 x 800 at
// the origin stands for it). `remembered`: the size stored under
// "video-editor"; ignored unless both sides are positive and finite.
EditorPlacement editor_placement(std::optional<QRect> area, std::optional<std::pair<float, float>> remembered);

}  // namespace marvokel::video_editor
