#pragma once

#include <vector>

#include "app/editor/annotations/Annotation.h"
#include "app/editor/canvas/SelectionHandles.h"

namespace marvokel::window {

// The handle points of an annotation in image pixels, each with its handle
// id: corners 0-3 (top-left, top-right, bottom-left, bottom-right) of
// rectangles and redactions, the 45-degree points of circles, the end points
// 4 and 5 of lines and arrows, an arrow's bend handle 6, and a text's resize
// corner 3 and rotation handle 7 (turned with the text). Pen, highlight and
// number annotations have none.
std::vector<editor::SelectionHandle> annotation_outline(const editor::Annotation& annotation);

// How far beyond the middle of a text box's top edge its rotation handle sits.
inline constexpr double kRotationHandleDistance = 24;

}  // namespace marvokel::window
