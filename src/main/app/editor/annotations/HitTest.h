#pragma once

#include <QPointF>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/annotations/Annotation.h"

// Which annotation lies under the pointer: each kind by its drawn shape, with
// a tolerance that stays 4 screen points whatever the zoom, and bounded work
// per click however long the strokes are.
namespace marvokel::window {

// Work one hit test may do, shared by all annotations of the call.
struct HitBudgets {
  std::size_t stroke_points = 4096;
  std::size_t outline_points = 65536;
};

// The id of the topmost annotation hit at P (image pixels), else the topmost
// one that was only near (a stroke over budget, an undecided curve), else none.
std::optional<std::string> annotation_at(const editor::AnnotationList& annotations, QPointF p, float zoom,
                                         HitBudgets budgets = {});

// The same id, but only when it names a text annotation.
std::optional<std::string> text_annotation_at(const editor::AnnotationList& annotations, QPointF p, float zoom);

// Ids, in list order, of the annotations whose bounds meet the rectangle
// (edges included): the marquee selection.
std::vector<std::string> annotations_in_rect(const editor::AnnotationList& annotations,
                                             const editor::AnnotationBounds& rect);

}  // namespace marvokel::window
