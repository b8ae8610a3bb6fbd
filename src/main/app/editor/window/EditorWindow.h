#pragma once

#include <expected>
#include <filesystem>
#include <vector>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "app/editor/window/EditorState.h"

namespace marvokel::state {
struct AppContext;
}
namespace marvokel::confirmation {
class ConfirmationLayer;
}

namespace marvokel::editor {

class EditorCanvas;
class EditorViews;
struct ExportSnapshot;
class PersistScheduler;
struct GestureHooks;

// The window of one open screenshot: the document, the tools and every
// gesture on the canvas. Operations marked "elsewhere" are defined in the
// file of their own feature (title bar, commands, outputs, stage); the rest
// here and in the window's own files.
class EditorWindow : public QWidget {
  Q_OBJECT

 public:
  // ---- Opening and rendering

  // Opens a new window on a decoded image (or shows why it could not):
  // sized for the image and the display, the document restored from `stored`
  // or else from the path's history entry. False when nothing opened.
  static bool open(state::AppContext& context, std::string path, std::optional<PersistedEditorState> stored,
                   std::expected<QImage, std::string> image);

  // The window without showing it: state from the image, the stored document
  // and the preferences. `display_scale` is the scale of the display the
  // image was captured on, from which the image's pixel scale follows.
  // Tests build editors with this.
  EditorWindow(state::AppContext* context, std::string path, QImage image, PersistedEditorState stored,
               const config::EditorPreferences& preferences, double display_scale = 1, QWidget* parent = nullptr);
  ~EditorWindow() override;

  EditorState& state() { return state_; }
  const EditorState& state() const { return state_; }
  state::AppContext* context() const { return context_; }
  // Its images are released: late task results have nowhere to go.
  bool closed() const { return closed_; }
  EditorCanvas* canvas() const { return canvas_; }
  // The strip above the canvas that holds the title bar.
  QWidget* title_area() const { return title_area_; }
  // The area beside the canvas that holds the wallpaper sheet.
  QWidget* sheet_area() const { return sheet_area_; }

  // Rebuilds the child views from the state: fit rule, title bar, zoom
  // control, capture-edge buttons, the delete confirmation.
  void render();
  // Stores the zoom clamped to 0.25..4 and refreshes.
  void set_zoom(float zoom);
  // A window point in image pixels through the canvas's last layout.
  QPointF to_image_point(QPointF window_point) const;
  // The canvas element reports its laid-out bounds; refreshes when changed.
  void record_canvas_bounds(const QRectF& bounds);

  // ---- Pointer gestures (left button on the canvas area)
  void on_pointer_down(QPointF window_point, int click_count, bool shift);
  void on_pointer_move(QPointF window_point, bool shift);
  void on_pointer_up(QPointF window_point, bool shift);
  // Stores the secondary-modifier state; re-renders when it changed.
  void on_modifiers_changed(bool secondary_modifier);
  // Queues a point for the next frame (all stroke points, else the latest).
  void queue_pointer_motion(bool shift, QPointF image_point);
  // Applies queued motion to the active gesture.
  void flush_pointer_motion();
  // Ends the active gesture and commits it.
  void end_gesture();
  // Flushes and ends a move, handle drag or crop drag; else nothing.
  void finish_gesture();
  void finish_interaction() { finish_gesture(); }

  // ---- Document changes
  // Finishes the gesture, drops the crop undo and pushes the list as a new step.
  void commit_annotations(AnnotationList list);
  void record_step(AnnotationList list) { commit_annotations(std::move(list)); }
  // Puts the pre-drag list back and pushes the dragged list when it differs.
  void commit_drag_snapshot(std::optional<AnnotationList> pre_drag, bool unchanged);
  void edit_text_annotation(const std::string& id);
  void commit_text_edit();
  // Drops the text being typed.
  void discard_text_edit();
  // The inline editor's text changed: it goes into the text being typed.
  void set_edited_text(std::string text);
  std::optional<std::string> annotation_at(QPointF image_point) const;
  std::optional<std::string> text_annotation_at(QPointF image_point) const;
  std::string next_annotation_id() { return state_.next_annotation_id(); }
  DocumentSnapshot snapshot_document() const { return state_.snapshot_document(); }
  // Steps the history back (or undoes the pending crop) and refreshes.
  void undo();
  void redo();

  // ---- Canvas mirror and persistence
  // Pushes everything the canvas draws and hands a changed document to
  // persistence.
  void refresh_canvas();
  void after_change() { refresh_canvas(); }
  // Pushes only annotation, gesture and selection state (during gestures).
  void sync_canvas();
  // Cancels the pending persist and writes the document now.
  void persist_pending_state();
  PersistScheduler& persist_scheduler() { return *persist_; }
  // Rebuilds the rasters derived from the annotations (redaction images).
  void rebuild_overlays();
  // Detects the image's edge colour while balance is on; forgets it when off.
  void refresh_edge_color();
  // Lays the attached layers out again.
  void relayout_layers();
  // Appends a layer ("layer-{count + 1}-{next id}") at an edge and refreshes.
  void add_layer(std::string image_url, double natural_width, double natural_height, AttachEdge edge);

  // ---- Attached images (elsewhere)
  // A file drag over the canvas area: the edge a drop would attach at, or
  // none; redraws when it changed.
  void set_pending_attach_edge(std::optional<AttachEdge> edge);
  // Files dropped on the canvas area: the first image among them is decoded
  // off the UI thread and attached at the pending edge.
  void attach_image(const std::vector<std::filesystem::path>& paths);
  // A capture-edge button: the window hides while the user picks an area,
  // which comes back attached at that edge. Ignored while any editor's
  // capture is pending.
  void start_edge_capture(AttachEdge edge);

  // ---- Outputs (elsewhere)
  // The frozen document every output starts from.
  ExportSnapshot export_snapshot() const;
  void copy_screenshot();
  void upload_screenshot();
  void print_screenshot();
  void delete_screenshot();
  // Shows the open delete confirmation over the window, or closes it.
  void render_delete_confirmation();

  // The hook that other features use to follow every refresh (the stage
  // composition, the preview raster); called at the end of refresh_canvas.
  std::function<void(EditorWindow&)> on_refreshed;
  // Builds the title bar and sheet from the state on every render (set by
  // the title bar's owner); none leaves the area empty.
  std::function<void(EditorWindow&)> on_render;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Before the fit rule: a new display size redraws the derived rasters, a
  // new scale factor drops the preview rasters drawn at the old one.
  void follow_size_and_scale();
  void build_views();
  // The theme's colours to the canvas, and its stage colour to the stage.
  void apply_theme_colors();
  GestureHooks hooks();
  void schedule_flush();
  void schedule_persist_if_changed();
  void remember_size();
  void release_on_close();

  state::AppContext* context_ = nullptr;
  EditorState state_;
  std::unique_ptr<PersistScheduler> persist_;
  std::unique_ptr<EditorViews> views_;
  EditorCanvas* canvas_ = nullptr;
  QWidget* canvas_area_ = nullptr;
  QWidget* title_area_ = nullptr;
  QWidget* sheet_area_ = nullptr;
  QPointer<confirmation::ConfirmationLayer> delete_layer_;  // made when first asked
  bool closed_ = false;
  // The display size and scale factor the last render saw.
  std::optional<QSizeF> rendered_size_;
  std::optional<double> rendered_scale_;
};

}  // namespace marvokel::editor
