#pragma once

#include <QColor>
#include <QPointF>
#include <optional>
#include <vector>

class QPainter;

namespace marvokel::editor {

// One handle of the selected annotation, in image pixels. Kinds: 0-3 corner
// squares, 4-5 end points, 6 the arrow's bend handle, 7 the text's rotation
// handle.
struct SelectionHandle {
  double x = 0, y = 0;
  int kind = 0;
};

// What the handles hang from, in image pixels: the start of the bend
// handle's guide line (the midpoint of the arrow's points) and of the
// rotation handle's (the middle of the text box's top edge, rotated).
struct HandleAnchors {
  double rotation_degrees = 0;  // corner squares of text turn with it
  std::optional<QPointF> bend_guide_start;
  std::optional<QPointF> rotation_guide_start;
};

inline constexpr double kCornerHandleSize = 12;
inline constexpr double kEndHandleRadius = 6;
inline constexpr double kBendHandleRadius = 5;
inline constexpr double kRotationHandleRadius = 6;

// Handles keep their screen size at every zoom; positions map as
// origin + coordinate * zoom. Nothing is painted when zoom <= 0.
void paint_selection_handles(QPainter& painter, const std::vector<SelectionHandle>& handles,
                             const HandleAnchors& anchors, QPointF origin, double zoom, QColor selection,
                             QColor selection_foreground);

}  // namespace marvokel::editor
