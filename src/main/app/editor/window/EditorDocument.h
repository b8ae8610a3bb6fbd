#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPointF>

#include "app/config/EditorPreferences.h"
#include "app/editor/window/EditorState.h"
#include "app/editor/window/Gestures.h"

class QObject;

namespace marvokel::editor {

struct ExportSnapshot;
class PersistScheduler;

// One open screenshot as a document: its state, its undo and redo, the edit
// transactions and its persistence. It knows no widget; whoever shows it
// gives it the gesture hooks and a render, and it calls them after changes.
class EditorDocument {
 public:
  // What a change asks of the window showing the document.
  struct View {
    std::function<GestureHooks()> hooks;
    std::function<void()> render;  // the title bar and the views from the state
    std::function<void()> refresh;  // the canvas mirror
  };

  // The state from the image, the stored document and the preferences.
  // `display_scale` is the scale of the display the image was captured on.
  // `owner` holds the persistence timer.
  EditorDocument(std::string path, QImage image, PersistedEditorState stored,
                 const config::EditorPreferences& preferences, double display_scale, QObject* owner);
  ~EditorDocument();
  EditorDocument(const EditorDocument&) = delete;
  EditorDocument& operator=(const EditorDocument&) = delete;

  void set_view(View view) { view_ = std::move(view); }

  EditorState& state() { return state_; }
  const EditorState& state() const { return state_; }

  // ---- Edit transactions
  // Flushes and ends a move, handle drag or crop drag; else nothing.
  void finish_gesture();
  void finish_interaction() { finish_gesture(); }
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
  // Detects the image's edge colour while balance is on; forgets it when off.
  void refresh_edge_color();
  // Appends a layer ("layer-{count + 1}-{next id}") at an edge and refreshes.
  void add_layer(std::string image_url, double natural_width, double natural_height, AttachEdge edge);
  // The frozen document every output starts from.
  ExportSnapshot export_snapshot() const;

  // ---- Persistence
  // Hands a document that changed since the last persist to the scheduler.
  void schedule_persist_if_changed();
  // Cancels the pending persist and writes the document now.
  void persist_pending_state();
  PersistScheduler& persist_scheduler() { return *persist_; }

  // Drops every image the document holds but its history (the window closed).
  void release_images();

 private:
  GestureHooks hooks() const;

  EditorState state_;
  std::unique_ptr<PersistScheduler> persist_;
  View view_;
};

}  // namespace marvokel::editor
