// The edit sequence every project change goes through, the undo and redo
// stacks, gestures and the debounced autosave.
#include <cmath>
#include <cstdint>

#include <QTimer>

#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/AudioTrackList.h"
#include "app/windows/video_editor/model/TimelineEdits.h"
#include "app/windows/video_editor/model/StateFile.h"

namespace marvokel::video_editor {

double VideoEditorWindow::edited_duration() const { return model::VideoEditorState::edited_duration_of(state_); }

void VideoEditorWindow::clamp_tracks_to_duration(double duration) {
  edit::clamp_zoom_segments(state_.zoom_segments, duration);
  edit::clamp_camera_segments(state_.camera_segments, duration);
  edit::clamp_drawing_segments(state_.drawing_segments, duration);
}

void VideoEditorWindow::edit_state(const std::function<void(model::VideoEditorState&)>& change) {
  model::VideoEditorState before = clone_snapshot();
  change(state_);
  keep_recorded_audio_with_clips(before, state_);
  const double duration = model::VideoEditorState::edited_duration_of(state_);
  if (duration != model::VideoEditorState::edited_duration_of(before)) clamp_tracks_to_duration(duration);
  if (state_.camera_segments != before.camera_segments) camera_track_edited_ = true;
  if (state_unchanged(before)) return;

  record_retained_music(before.music_tracks);
  if (!gesture_snapshot_) {
    if (undo_stack_.size() >= kUndoLimit) undo_stack_.erase(undo_stack_.begin());
    undo_stack_.push_back(std::move(before));
    clear_redo();
    bump_revision();
  }
  // During a gesture the preview follows every step; the undo entry waits
  // for the gesture's end.
  sync_preview_renderer();
  refresh_after_edit();
  notify();
}

void VideoEditorWindow::clear_redo() { redo_stack_.clear(); }

void VideoEditorWindow::bump_revision() {
  if (!recording_path_) return;
  const std::uint64_t revision = ++revision_;
  // Bound to the window: a closed window's timer never fires.
  QTimer::singleShot(autosave_delay_, this, [this, revision] { autosave_due(revision); });
}

void VideoEditorWindow::autosave_due(std::uint64_t revision) {
  // Only the last edit of a burst saves.
  if (revision_ != revision || !recording_path_ || removed_) return;
  model::VideoEditorState copy = clone_snapshot();
  copy.saved_at = model::saved_at_text(std::chrono::system_clock::now());
  if (!write_project_state(copy)) return;
  state_.saved_at = copy.saved_at;
  if (gesture_snapshot_) gesture_snapshot_->saved_at = copy.saved_at;
  saved_revision_ = revision;
}

void VideoEditorWindow::begin_gesture() {
  if (!gesture_snapshot_) gesture_snapshot_ = clone_snapshot();
}

void VideoEditorWindow::end_gesture() {
  if (!gesture_snapshot_) return;
  model::VideoEditorState snapshot = std::move(*gesture_snapshot_);
  gesture_snapshot_.reset();
  if (state_unchanged(snapshot)) {
    request_frame();
    return;
  }
  if (state_.camera_segments != snapshot.camera_segments) camera_track_edited_ = true;
  if (undo_stack_.size() >= kUndoLimit) undo_stack_.erase(undo_stack_.begin());
  undo_stack_.push_back(std::move(snapshot));
  clear_redo();
  bump_revision();
  sync_preview_renderer();
  refresh_after_edit();
  notify();
}

namespace {

// One step of undo or redo: `from` gives its newest entry, `to` takes the
// state it replaces. Export settings stay as they are now.
void swap_history(model::VideoEditorState& state, std::vector<model::VideoEditorState>& from,
                  std::vector<model::VideoEditorState>& to, bool& camera_track_edited) {
  model::VideoEditorState entry = std::move(from.back());
  from.pop_back();
  entry.export_settings = state.export_settings;
  if (entry.camera_segments != state.camera_segments) camera_track_edited = true;
  model::VideoEditorState replaced = std::exchange(state, std::move(entry));
  to.push_back(std::move(replaced));
}

}  // namespace

void VideoEditorWindow::undo() {
  if (undo_stack_.empty()) return;
  swap_history(state_, undo_stack_, redo_stack_, camera_track_edited_);
  record_retained_music(redo_stack_.back().music_tracks);
  bump_revision();
  sync_preview_renderer();
  refresh_after_edit();
  notify();
}

void VideoEditorWindow::redo() {
  if (redo_stack_.empty()) return;
  swap_history(state_, redo_stack_, undo_stack_, camera_track_edited_);
  record_retained_music(undo_stack_.back().music_tracks);
  bump_revision();
  sync_preview_renderer();
  refresh_after_edit();
  notify();
}

void VideoEditorWindow::edit_export_settings(const std::function<void(model::ExportSettings&)>& change) {
  const model::ExportSettings before = state_.export_settings;
  model::ExportSettings& settings = state_.export_settings;
  change(settings);
  if (settings.format != before.format) model::ExportSettings::apply_preset(settings);
  model::ExportSettings::normalize(settings);
  if (settings == before) return;
  bump_revision();
  notify();
}

}  // namespace marvokel::video_editor
