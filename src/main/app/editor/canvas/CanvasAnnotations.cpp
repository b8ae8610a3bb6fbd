#include "app/editor/canvas/CanvasAnnotations.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/editor/canvas/AnnotationOutline.h"

namespace marvokel::editor {

namespace {

const Annotation* find_annotation(const EditorCanvasState& state, const std::string& id) {
  const auto it = std::ranges::find_if(state.annotations, [&](const Annotation& a) { return a.id() == id; });
  return it == state.annotations.end() ? nullptr : &*it;
}

}  // namespace

std::vector<QRectF> selection_outlines(const EditorCanvasState& state) {
  std::vector<QRectF> boxes;
  if (state.selected_ids.size() < 2) return boxes;
  const double z = state.zoom;
  for (const auto& id : state.selected_ids) {
    const Annotation* a = find_annotation(state, id);
    if (!a) continue;
    const auto b = a->bounds();
    boxes.emplace_back(b.min_x * z - 4, b.min_y * z - 4, (b.max_x - b.min_x) * z + 8, (b.max_y - b.min_y) * z + 8);
  }
  return boxes;
}

void paint_selection_outlines(QPainter& painter, const EditorCanvasState& state, QPointF box_origin,
                              QColor selection) {
  const auto boxes = selection_outlines(state);
  if (boxes.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(selection, 1));
  for (const auto& box : boxes) painter.drawRoundedRect(box.translated(box_origin).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.restore();
}

std::vector<SelectionHandle> selection_handles(const EditorCanvasState& state, HandleAnchors& anchors) {
  if (state.selected_ids.size() != 1 || !(state.zoom > 0)) return {};
  const Annotation* a = find_annotation(state, state.selected_ids.front());
  if (!a) return {};
  if (const auto* arrow = a->get_if<Annotation::Arrow>()) {
    anchors.bend_guide_start =
        QPointF((arrow->points[0] + arrow->points[2]) / 2, (arrow->points[1] + arrow->points[3]) / 2);
  }
  if (a->kind() == AnnotationKind::Text) {
    if (const auto box = a->text_size()) {
      anchors.rotation_degrees = box->rotation;
      const double angle = box->rotation * M_PI / 180;
      const double dx = 0, dy = box->top - box->center_y;
      anchors.rotation_guide_start = QPointF(box->center_x + dx * std::cos(angle) - dy * std::sin(angle),
                                             box->center_y + dx * std::sin(angle) + dy * std::cos(angle));
    }
  }
  return window::annotation_outline(*a);
}

void paint_canvas_handles(QPainter& painter, const EditorCanvasState& state, QPointF box_origin,
                          const CanvasColors& colors) {
  HandleAnchors anchors;
  const auto handles = selection_handles(state, anchors);
  if (handles.empty()) return;
  paint_selection_handles(painter, handles, anchors, box_origin, state.zoom, colors.selection,
                          colors.selection_foreground);
}

}  // namespace marvokel::editor
