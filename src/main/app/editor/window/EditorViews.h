#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "app/editor/image_tiles/ImageTiles.h"
#include "app/editor/image_tiles/UiImage.h"

// The child views of an editor window below its title strip: the canvas
// with its zoom control and capture-edge buttons, and the inline text
// editor laid over the canvas while a text is typed. Rebuilt from the
// window's state; they send every action back to the window.
namespace marvokel::editor {

class EditorCanvas;
class EditorWindow;
class InlineTextInput;
class InlineTextState;

class EditorViews {
 public:
  EditorViews(EditorWindow& window, QWidget* canvas_area);
  ~EditorViews();

  EditorCanvas* canvas() const { return canvas_; }
  QSizeF viewport_size() const;
  // The screenshot with its backdrop and layers, in image pixels.
  QSizeF composed_size() const;

  // Everything the canvas draws, after any change.
  void push_full();
  // During gestures: the same copy (the canvas keeps its caches by content).
  void push_gesture();
  void update_from_state();

  std::shared_ptr<InlineTextState> start_text_input(const std::string& text);
  bool text_input_dragging() const;
  void text_input_drag_to(QPointF window_point);
  void text_input_release();

  QPoint scroll_offset() const;
  void set_scroll_offset(QPoint offset);

  void rebuild_overlays();
  void release_images();
  // After an appearance change: the icons and the drop marker in the new colours.
  void restyle();

 private:
  void build_zoom_control(QWidget* area);
  void build_edge_buttons(QWidget* area);
  void place_overlays();
  void sync_text_input();

  EditorWindow& window_;
  EditorCanvas* canvas_ = nullptr;
  QPointer<QWidget> zoom_control_;
  QPointer<QWidget> edge_buttons_[4];
  QPointer<QWidget> edge_marker_;  // where a dragged file would attach
  QPointer<InlineTextInput> text_input_;
  // The new input takes focus once it is shown over its annotation.
  bool focus_text_input_ = false;
  std::shared_ptr<const QImage> pushed_image_;  // the image ui_image_ was made from
  ui_image::SharedUiImage ui_image_;
  // The same pixels cut into tiles when a side is too long for one image.
  std::vector<image_tiles::ImageTile> image_tiles_;
};

}  // namespace marvokel::editor
