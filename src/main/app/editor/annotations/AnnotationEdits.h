#pragma once

#include "app/editor/annotations/Annotation.h"
#include "app/editor/annotations/StyleChange.h"

namespace marvokel::annotations {

// Applies an option change to one annotation; true when the change applies to
// its kind (the annotation was updated), false when it was left unchanged.
// Kinds that only change the editor's defaults always give false.
bool apply_style(editor::Annotation& annotation, const editor::StyleChange& change);

// Shift-drawing: replaces a pen or highlight stroke of at least two numbers
// by a straight horizontal or vertical run from its first point towards the
// pointer, one point about every 5 px. Other annotations stay.
void straighten_stroke(editor::Annotation& annotation, float target_x, float target_y);

}  // namespace marvokel::annotations
