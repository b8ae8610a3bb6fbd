// Drawing on the preview: a press with a drawing tool starts an annotation
// in canvas pixels, moves shape it, the release commits it into a drawing
// segment at the playhead. UI thread.
#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTimer>

#include "app/editor/annotations/AnnotationEdits.h"
#include "app/editor/export/CompositionGeometry.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/drawing/DrawingPaint.h"
#include "app/windows/video_editor/drawing/DrawingTools.h"
#include "app/windows/video_editor/view/DrawingOverlay.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {

using editor::Annotation;

namespace {

constexpr double kSegmentLength = 3.0;
constexpr double kShortestSegment = 0.3;
constexpr double kLineStartDistance = 5.0;

}  // namespace

std::optional<QPointF> VideoEditorWindow::preview_to_canvas(bool require_inside, double x, double y) {
  const std::optional<QSize> size = playback_->video_size();
  if (!size) return std::nullopt;
  return drawing::box_to_canvas(size->width(), size->height(), view().drawing_bounds, require_inside, x, y);
}

const Annotation* VideoEditorWindow::pending_annotation() {
  ViewState& v = view();
  if (!v.drawing_stroke || !v.drawing_stroke->annotation) return nullptr;
  return &*v.drawing_stroke->annotation;
}

void VideoEditorWindow::repaint_drawing_layer() {
  ViewState& v = view();
  std::optional<QSizeF> canvas;
  if (const auto size = playback_->video_size()) canvas = QSizeF(*size);
  drawing_paint::paint_drawing_layer(v.redaction_preview, pending_annotation(), canvas, playback_->current_frame());
  if (v.drawing_overlay) v.drawing_overlay->update();
}

void VideoEditorWindow::paint_drawing_selection(QPainter& painter, const QRectF& bounds, QSizeF canvas,
                                                const QColor& outline) {
  if (!document_->selection()) return;
  const auto fitted = drawing::fitted_canvas(canvas.width(), canvas.height(), bounds);
  if (!fitted) return;
  for (const model::DrawingSegment& drawing : document_->state().drawing_segments) {
    if (drawing.id != document_->selection()->id || drawing.annotations.empty()) continue;
    if (!(drawing.canvas_width > 0) || !(drawing.canvas_height > 0)) return;
    if (playback_->playhead() < drawing.start_time || playback_->playhead() > drawing.end_time) return;
    QRectF united;
    for (const Annotation& annotation : drawing.annotations) {
      const editor::AnnotationBounds b = annotation.bounds();
      united |= QRectF(QPointF(b.min_x, b.min_y), QPointF(b.max_x, b.max_y)).normalized();
    }
    // Segment canvas -> overlay points.
    const double sx = fitted->width() / drawing.canvas_width, sy = fitted->height() / drawing.canvas_height;
    const QRectF shown(fitted->left() + united.left() * sx, fitted->top() + united.top() * sy, united.width() * sx,
                       united.height() * sy);
    painter.save();
    painter.setPen(QPen(outline, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(shown.adjusted(-4, -4, 4, 4));
    painter.restore();
    return;
  }
}

void VideoEditorWindow::on_preview_mouse_down(double x, double y) {
  const auto point = preview_to_canvas(true, x, y);
  if (!point) return;
  ViewState& v = view();
  const DrawingToolOptions& style = document_->drawing_options();
  if (style.tool == "text") {
    Annotation::Text text;
    text.id = document_->new_item_id("annotation");
    text.x = point->x();
    text.y = point->y();
    text.text = "Text";
    text.font_size = style.font_size;
    text.fill = style.color;
    text.font_family = style.font_family;
    if (style.text_background) text.background_color = "rgba(0, 0, 0, 0.75)";
    add_annotation(Annotation(std::move(text)));
    // The text is typed into the panel's field of the new drawing: build
    // the panel now so that the field exists to take the keys.
    render();
    // A field added to a shown panel is shown by a queued call: focus after it.
    QTimer::singleShot(0, this, [this] {
      for (QWidget* field : findChildren<QWidget*>(QStringLiteral("drawing-text"))) {
        if (field->isVisible()) field->setFocus(Qt::OtherFocusReason);
      }
    });
    return;
  }
  if (style.tool == "number") {
    std::size_t numbers = 0;
    for (const auto& drawing : document_->state().drawing_segments)
      for (const Annotation& a : drawing.annotations) numbers += a.kind() == editor::AnnotationKind::Number;
    const double value = static_cast<double>(numbers) + style.number_start;
    add_annotation(Annotation(Annotation::Number{document_->new_item_id("annotation"), point->x(), point->y(), value,
                                                 window::format_number_label(style.number_style, value),
                                                 style.color, style.number_size}));
    return;
  }
  ViewState::DrawingStroke stroke;
  stroke.tool = style.tool;
  stroke.origin = *point;
  if (style.tool != "line" && style.tool != "arrow") {
    // Lines and arrows wait until the pointer has moved.
    stroke.annotation = drawing::new_annotation(style, document_->new_item_id("annotation"), point->x(), point->y());
    if (!stroke.annotation) return;
  }
  v.drawing_stroke = std::move(stroke);
  repaint_drawing_layer();
}

void VideoEditorWindow::on_preview_mouse_move(double x, double y, bool shift) {
  ViewState& v = view();
  if (!v.drawing_stroke) return;
  const auto point = preview_to_canvas(false, x, y);
  if (!point) return;
  ViewState::DrawingStroke& stroke = *v.drawing_stroke;
  const double px = point->x(), py = point->y(), ox = stroke.origin.x(), oy = stroke.origin.y();
  if (!stroke.annotation) {
    if (std::hypot(px - ox, py - oy) < kLineStartDistance) return;
    DrawingToolOptions style = document_->drawing_options();
    style.tool = stroke.tool;
    stroke.annotation = drawing::new_annotation(style, document_->new_item_id("annotation"), ox, oy);
    if (!stroke.annotation) return;
  }
  std::visit(
      [&](auto& a) {
        using K = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<K, Annotation::Pen> || std::is_same_v<K, Annotation::Highlight>) {
          if (shift)
            annotations::straighten_stroke(*stroke.annotation, float(px), float(py));
          else
            window::append_stroke_point(*stroke.annotation, float(px), float(py));
        } else if constexpr (std::is_same_v<K, Annotation::Rectangle> || std::is_same_v<K, Annotation::Redact>) {
          a.width = px - ox;
          a.height = py - oy;
        } else if constexpr (std::is_same_v<K, Annotation::Circle>) {
          a.x = (ox + px) / 2;
          a.y = (oy + py) / 2;
          a.radius = std::hypot(px - ox, py - oy) / 2;
        } else if constexpr (std::is_same_v<K, Annotation::Line> || std::is_same_v<K, Annotation::Arrow>) {
          a.points[2] = px;
          a.points[3] = py;
        }
      },
      stroke.annotation->data);
  repaint_drawing_layer();
}

void VideoEditorWindow::on_preview_mouse_up() {
  ViewState& v = view();
  if (!v.drawing_stroke) return;
  std::optional<Annotation> finished = std::move(v.drawing_stroke->annotation);
  v.drawing_stroke.reset();
  repaint_drawing_layer();
  // A line or arrow that never moved stays pending and is dropped.
  if (finished) add_annotation(std::move(*finished));
}

void VideoEditorWindow::add_annotation(Annotation annotation) { add_drawing_annotation(std::move(annotation)); }

void VideoEditorWindow::add_drawing_annotation(Annotation annotation) {
  const std::optional<QSize> size = playback_->video_size();
  if (!size) return;
  const double canvas_width = size->width(), canvas_height = size->height();
  const std::string id = document_->new_item_id("drawing");
  const bool freehand =
      annotation.kind() == editor::AnnotationKind::Pen || annotation.kind() == editor::AnnotationKind::Highlight;
  const double duration = document_->edited_duration();
  const double t = playback_->playhead();
  std::optional<std::string> select;
  document_->edit_state([&](model::VideoEditorState& s) {
    if (document_->selection()) {
      for (auto& drawing : s.drawing_segments) {
        if (drawing.id != document_->selection()->id || !drawing.annotations.empty()) continue;
        if (drawing.start_time <= t && t <= drawing.end_time) {
          drawing.annotations.push_back(std::move(annotation));
          drawing.canvas_width = canvas_width;
          drawing.canvas_height = canvas_height;
          return;
        }
      }
    }
    if (!(duration > 0)) return;
    const double length = std::min(duration, kSegmentLength);
    const double start = std::clamp(t, 0.0, std::max(duration - length, 0.0));
    const double end = std::min(start + length, duration);
    if (end - start < kShortestSegment) return;
    model::DrawingSegment drawing;
    drawing.id = id;
    drawing.start_time = start;
    drawing.end_time = end;
    drawing.canvas_width = canvas_width;
    drawing.canvas_height = canvas_height;
    drawing.annotations.push_back(std::move(annotation));
    s.drawing_segments.push_back(std::move(drawing));
    select = id;
  });
  if (select) document_->set_selection(ItemSelection{TrackKind::Drawing, *select});
  if (!freehand) document_->drop_drawing_tool();
  // The drawing text field follows the selected drawing.
  document_->take_drawing_text_of_selection();
  refresh_panel();
}

}  // namespace marvokel::video_editor
