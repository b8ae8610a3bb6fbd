// The edit sequence every project change goes through, the undo and redo
// stacks, gestures, opening and the writes of state.json with the debounced
// autosave.
#include <chrono>
#include <cmath>
#include <cstdint>

#include <QTimer>

#include <fmt/format.h>

#include "app/config/SettingsConfig.h"
#include "app/video/auto_zoom/AutoZoom.h"
#include "app/video/project/ProjectPaths.h"
#include "app/video/recorder/SideFiles.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "app/windows/video_editor/model/AudioTrackList.h"
#include "app/windows/video_editor/model/TimelineEdits.h"
#include "app/windows/video_editor/model/StateFile.h"
#include "common/log/Log.h"

namespace marvokel::video_editor {
namespace fs = std::filesystem;

VideoEditorDocument::VideoEditorDocument(Listener& listener, std::optional<fs::path> path, OpenedProject project)
    : listener_(listener),
      state_(std::move(project.state)),
      recording_path_(std::move(path)),
      camera_track_edited_(project.camera_track_edited),
      state_file_damaged_(project.state_file_damaged) {
  model::ExportSettings::normalize(state_.export_settings);
}

double VideoEditorDocument::edited_duration() const { return model::VideoEditorState::edited_duration_of(state_); }

void VideoEditorDocument::clamp_tracks_to_duration(double duration) {
  edit::clamp_zoom_segments(state_.zoom_segments, duration);
  edit::clamp_camera_segments(state_.camera_segments, duration);
  edit::clamp_drawing_segments(state_.drawing_segments, duration);
}

void VideoEditorDocument::edit_state(const std::function<void(model::VideoEditorState&)>& change) {
  model::VideoEditorState before = clone_snapshot();
  change(state_);
  keep_recorded_audio_with_clips(before, state_);
  const double duration = model::VideoEditorState::edited_duration_of(state_);
  if (duration != model::VideoEditorState::edited_duration_of(before)) clamp_tracks_to_duration(duration);
  if (state_.camera_segments != before.camera_segments) camera_track_edited_ = true;
  if (state_unchanged(before)) return;

  listener_.music_replaced(before.music_tracks);
  if (!gesture_snapshot_) {
    if (undo_stack_.size() >= kUndoLimit) undo_stack_.erase(undo_stack_.begin());
    undo_stack_.push_back(std::move(before));
    clear_redo();
    bump_revision();
  }
  // During a gesture the preview follows every step; the undo entry waits
  // for the gesture's end.
  listener_.state_edited();
}

void VideoEditorDocument::change_outside_history(const std::function<void(model::VideoEditorState&)>& change,
                                                 bool save) {
  change(state_);
  if (save) bump_revision();
}

model::VideoEditorState VideoEditorDocument::replace_state(model::VideoEditorState fresh) {
  model::VideoEditorState previous = std::exchange(state_, std::move(fresh));
  camera_track_edited_ = true;
  undo_stack_.clear();
  redo_stack_.clear();
  selection_.reset();
  return previous;
}

void VideoEditorDocument::clear_redo() { redo_stack_.clear(); }

void VideoEditorDocument::bump_revision() {
  if (!recording_path_) return;
  const std::uint64_t revision = ++revision_;
  // Bound to the document: a closed window's timer never fires.
  QTimer::singleShot(autosave_delay_, this, [this, revision] { autosave_due(revision); });
}

void VideoEditorDocument::autosave_due(std::uint64_t revision) {
  // Only the last edit of a burst saves.
  if (revision_ != revision || !recording_path_ || removed_) return;
  model::VideoEditorState copy = clone_snapshot();
  copy.saved_at = model::saved_at_text(std::chrono::system_clock::now());
  if (!write_project_state(copy)) return;
  state_.saved_at = copy.saved_at;
  if (gesture_snapshot_) gesture_snapshot_->saved_at = copy.saved_at;
  saved_revision_ = revision;
}

void VideoEditorDocument::begin_gesture() {
  if (!gesture_snapshot_) gesture_snapshot_ = clone_snapshot();
}

void VideoEditorDocument::end_gesture() {
  if (!gesture_snapshot_) return;
  model::VideoEditorState snapshot = std::move(*gesture_snapshot_);
  gesture_snapshot_.reset();
  if (state_unchanged(snapshot)) {
    listener_.gesture_unchanged();
    return;
  }
  if (state_.camera_segments != snapshot.camera_segments) camera_track_edited_ = true;
  if (undo_stack_.size() >= kUndoLimit) undo_stack_.erase(undo_stack_.begin());
  undo_stack_.push_back(std::move(snapshot));
  clear_redo();
  bump_revision();
  listener_.state_edited();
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

void VideoEditorDocument::undo() {
  if (undo_stack_.empty()) return;
  swap_history(state_, undo_stack_, redo_stack_, camera_track_edited_);
  listener_.music_replaced(redo_stack_.back().music_tracks);
  bump_revision();
  listener_.state_edited();
}

void VideoEditorDocument::redo() {
  if (redo_stack_.empty()) return;
  swap_history(state_, redo_stack_, undo_stack_, camera_track_edited_);
  listener_.music_replaced(undo_stack_.back().music_tracks);
  bump_revision();
  listener_.state_edited();
}

void VideoEditorDocument::edit_export_settings(const std::function<void(model::ExportSettings&)>& change) {
  const model::ExportSettings before = state_.export_settings;
  model::ExportSettings& settings = state_.export_settings;
  change(settings);
  if (settings.format != before.format) model::ExportSettings::apply_preset(settings);
  model::ExportSettings::normalize(settings);
  if (settings == before) return;
  bump_revision();
  listener_.redraw();
}

OpenedProject VideoEditorDocument::load_project(const std::optional<fs::path>& path,
                                                const config::SettingsConfig& settings) {
  OpenedProject project;
  bool new_project = true;
  if (path) {
    std::error_code error;
    const bool had_file = fs::exists(project::state_path(*path), error);
    auto loaded = model::load_state(*path);
    project.state = std::move(loaded.state);
    project.camera_track_edited = loaded.had_camera_segments;
    project.state_file_damaged = loaded.damaged;
    new_project = !had_file && !loaded.damaged;
  }
  if (!new_project) return project;

  // What a new project takes from the settings.
  project.state.camera_style.mirrored = settings.recording.camera.flipped;
  if (settings.recording.auto_zoom && path) {
    if (const auto cursor = recorder::load_cursor_data(*path)) {
      const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch());
      project.state.zoom_segments = auto_zoom::generate_for_timeline(
          *cursor, project.state.segments, project.state.source_duration, static_cast<std::uint64_t>(now_ms.count()));
      if (!project.state.zoom_segments.empty()) {
        project.state.ui.sidebar_open = true;
        project.state.ui.sidebar_tab = std::string(SidebarTab(SidebarTab::Zoom).name());
      }
    }
  }
  return project;
}

std::pair<model::VideoEditorState, bool> VideoEditorDocument::load_state(const fs::path& recording) {
  auto loaded = model::load_state(recording);
  return {std::move(loaded.state), loaded.had_camera_segments};
}

bool VideoEditorDocument::save_state(const fs::path& recording, const model::VideoEditorState& state,
                                     bool keep_camera_segments) {
  return model::save_state(recording, state, keep_camera_segments);
}

bool VideoEditorDocument::save_if_changed() {
  // A deleted recording is never written again.
  if (removed_) return true;
  const bool gesture_changed = gesture_snapshot_ && !state_unchanged(*gesture_snapshot_);
  if (!gesture_changed && revision_ == saved_revision_) return true;
  if (!recording_path_) return true;
  model::VideoEditorState copy = clone_snapshot();
  copy.saved_at = model::saved_at_text(std::chrono::system_clock::now());
  if (!write_project_state(copy)) return false;
  state_.saved_at = copy.saved_at;
  // The write time is no edit: a held gesture must not see it as one.
  if (gesture_snapshot_) gesture_snapshot_->saved_at = copy.saved_at;
  saved_revision_ = revision_;
  return true;
}

bool VideoEditorDocument::write_project_state(const model::VideoEditorState& copy) {
  if (removed_ || !recording_path_) return false;
  if (state_file_damaged_) {
    auto kept = model::keep_damaged_state(*recording_path_, std::chrono::system_clock::now());
    if (!kept) {
      log::error("video-editor", "failed to keep the unreadable {} aside: {}",
                 project::state_path(*recording_path_).string(), kept.error());
      return false;
    }
    if (*kept) log::warning("video-editor", "kept the unreadable state as {}", (*kept)->string());
    state_file_damaged_ = false;
  }
  return save_state(*recording_path_, copy, camera_track_edited_);
}

}  // namespace marvokel::video_editor
