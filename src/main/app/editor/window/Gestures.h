#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPoint>
#include <QPointF>

#include "app/editor/window/EditorState.h"

// What a pointer gesture on the canvas does to the editor's state, for each
// of the twelve tools: drawing, placing, selecting, moving, handle drags,
// text editing, marquee, crop and pan. Geometry is in image pixels. The
// window supplies the hooks; tests run these on a bare EditorState.
namespace marvokel::editor {

struct GestureHooks {
  std::function<void()> refresh;             // refresh the canvas mirror and redraw
  std::function<void()> sync;                // the cheap mirror during gestures, then redraw
  std::function<void()> schedule_flush;      // run flush_motion on the next frame
  std::function<void()> refresh_redactions;  // rebuild the redaction images
  // Starts the inline editor on a text and gives it focus.
  std::function<std::shared_ptr<InlineTextState>(const std::string& text)> start_text_input;
  std::function<void()> focus_window;
  // The inline editor's own pointer drag (selecting text).
  std::function<bool()> text_dragging;
  std::function<void(QPointF window_point)> text_drag_to;
  std::function<void()> text_release;
  std::function<QPoint()> scroll_offset;
  std::function<void(QPoint)> set_scroll_offset;
};

namespace gestures {

inline constexpr double kCropCornerReach = 8;   // in screen points
inline constexpr double kHandleReach = 6;       // in screen points
inline constexpr double kMinCropSide = 20;
inline constexpr double kMinCircleRadius = 5;
inline constexpr double kMinFontSize = 8;
inline constexpr double kMarqueeMinSide = 5;

void pointer_down(EditorState& s, GestureHooks& h, QPointF window_point, QPointF image_point, int click_count,
                  bool shift);
void pointer_move(EditorState& s, GestureHooks& h, QPointF window_point, QPointF image_point, bool shift);
void pointer_up(EditorState& s, GestureHooks& h, QPointF window_point, QPointF image_point, bool shift);
void queue_motion(EditorState& s, GestureHooks& h, bool shift, QPointF image_point);
void flush_motion(EditorState& s, GestureHooks& h);
void end_gesture(EditorState& s, GestureHooks& h);
void finish_gesture(EditorState& s, GestureHooks& h);

void commit_annotations(EditorState& s, GestureHooks& h, AnnotationList list);
void commit_drag_snapshot(EditorState& s, std::optional<AnnotationList> pre_drag, bool unchanged);
void edit_text_annotation(EditorState& s, GestureHooks& h, const std::string& id);
void commit_text_edit(EditorState& s, GestureHooks& h);
void discard_text_edit(EditorState& s, GestureHooks& h);
// The inline editor's text changed.
void set_edited_text(EditorState& s, GestureHooks& h, std::string text);

std::optional<std::string> annotation_at(const EditorState& s, QPointF p);
std::optional<std::string> text_annotation_at(const EditorState& s, QPointF p);

void undo(EditorState& s, GestureHooks& h);
void redo(EditorState& s, GestureHooks& h);

// Whether any gesture runs (the canvas then only syncs).
bool gesture_active(const EditorState& s);
// The document to hand to persistence after a refresh, when it differs from
// the last persisted one (which it then becomes); none otherwise.
std::optional<DocumentSnapshot> take_document_to_persist(EditorState& s);

}  // namespace gestures

namespace window {

// The annotation a box tool shows from `start` to `current`: a rectangle
// from the start corner, or a circle centred at the start.
Annotation build_box_annotation(EditorTool tool, std::string id, std::string stroke, std::optional<std::string> fill,
                                QPointF start, QPointF current, double stroke_width);
// A line or an arrow from `start` to `current`.
Annotation build_line_annotation(EditorTool tool, std::string id, std::string stroke,
                                 std::optional<std::string> arrow_style, QPointF start, QPointF current,
                                 double stroke_width);
// Changes an annotation through the grabbed handle: (dx, dy) since the last
// flush, (rx, ry) since the drag started.
void apply_handle_drag(Annotation& annotation, const HandleDrag& drag, double dx, double dy, double rx, double ry,
                       QPointF pointer);

}  // namespace window
}  // namespace marvokel::editor
