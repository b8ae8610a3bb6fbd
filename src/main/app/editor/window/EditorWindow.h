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

#include "app/editor/window/EditorDocument.h"

namespace marvokel::state {
struct AppContext;
}
namespace marvokel::confirmation {
class ConfirmationLayer;
}

namespace marvokel::editor {

class EditorCanvas;
class EditorCommands;
class EditorViews;

// The window of one open screenshot: lays out the title bar, the canvas and
// the sheet, routes pointer and key input, and mirrors its document into the
// canvas. The document (EditorDocument) holds the state and the edits; the
// outputs that run as tasks are its commands (EditorCommands). Operations
// marked "elsewhere" are defined in the file of their own feature.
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

  EditorDocument& document() { return document_; }
  const EditorDocument& document() const { return document_; }
  EditorState& state() { return document_.state(); }
  const EditorState& state() const { return document_.state(); }
  EditorCommands& commands() { return *commands_; }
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

  // ---- Canvas mirror and persistence
  // Pushes everything the canvas draws and hands a changed document to
  // persistence.
  void refresh_canvas();
  void after_change() { refresh_canvas(); }
  // Pushes only annotation, gesture and selection state (during gestures).
  void sync_canvas();
  // Rebuilds the rasters derived from the annotations (redaction images).
  void rebuild_overlays();
  // Lays the attached layers out again.
  void relayout_layers();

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
  void remember_size();
  void release_on_close();

  state::AppContext* context_ = nullptr;
  EditorDocument document_;
  std::unique_ptr<EditorCommands> commands_;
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
