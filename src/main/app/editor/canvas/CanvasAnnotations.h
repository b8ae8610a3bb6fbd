#pragma once

#include <QPointF>
#include <QRectF>
#include <vector>

#include "app/editor/canvas/CanvasColors.h"
#include "app/editor/canvas/EditorCanvasState.h"
#include "app/editor/canvas/SelectionHandles.h"

class QPainter;

namespace marvokel::editor {

// The outline boxes of a multi-selection, in window points relative to the
// image box: each selected annotation's bounds at the zoom, 4 beyond on every
// side. Empty unless two or more ids are selected.
std::vector<QRectF> selection_outlines(const EditorCanvasState& state);
void paint_selection_outlines(QPainter& painter, const EditorCanvasState& state, QPointF box_origin,
                              QColor selection);

// The handles of the one selected annotation, and what they hang from.
std::vector<SelectionHandle> selection_handles(const EditorCanvasState& state, HandleAnchors& anchors);
void paint_canvas_handles(QPainter& painter, const EditorCanvasState& state, QPointF box_origin,
                          const CanvasColors& colors);

}  // namespace marvokel::editor
