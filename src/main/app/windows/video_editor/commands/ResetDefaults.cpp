// Reset to Defaults: the project starts again from the new-project state,
// after the user confirms in the window; both histories are emptied.
#include <chrono>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/video/auto_zoom/AutoZoom.h"
#include "app/video/recorder/SideFiles.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/TimelineItems.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;

void VideoEditorWindow::reset_to_defaults() {
  if (pending_confirmation_) return;
  auto [view, answer] = confirmation::ConfirmationView::create(
      "Reset Video Editor", "Reset all video editor settings to their defaults?", "Reset", 1);
  pending_confirmation_ = std::move(view);
  notify();
  answer.on_reply(this, [this, noted = document_->recording_path()](bool confirmed) { apply_reset(confirmed, noted); });
}

void VideoEditorWindow::apply_reset(bool confirmed, const std::optional<fs::path>& noted_path) {
  drop_pending_confirmation();
  notify();
  if (!confirmed || document_->recording_path() != noted_path) return;

  config::SettingsConfig settings;
  if (context_) {
    if (const auto handle = state::handles(*context_).settings) settings = handle->store()->snapshot();
  }
  model::VideoEditorState fresh;
  fresh.source_duration = document_->state().source_duration;
  fresh.recording_type = document_->state().recording_type;
  if (fresh.source_duration && *fresh.source_duration > 0) {
    fresh.segments = {timeline::new_segment_at(*fresh.source_duration)};
  }
  fresh.camera_style.mirrored = settings.recording.camera.flipped;
  if (settings.recording.auto_zoom && document_->recording_path()) {
    if (const auto cursor = recorder::load_cursor_data(*document_->recording_path())) {
      const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch());
      fresh.zoom_segments = auto_zoom::generate_for_timeline(*cursor, fresh.segments, fresh.source_duration,
                                                             static_cast<std::uint64_t>(now_ms.count()));
      if (!fresh.zoom_segments.empty()) {
        fresh.ui.sidebar_open = true;
        fresh.ui.sidebar_tab = std::string(SidebarTab(SidebarTab::Zoom).name());
      }
    }
  }

  model::VideoEditorState previous = document_->replace_state(std::move(fresh));
  // The recording's own sound comes back as a newly opened project has it.
  if (document_->recording_path()) {
    prepare_audio_rows(*document_->recording_path());
    if (playback_->movie_has_sound()) playback_->on_recording_audio_known(true);
  }
  record_retained_music(previous.music_tracks);
  document_->bump_revision();
  playback_->sync_preview_renderer();
  playback_->refresh_after_edit();
  notify();
}

}  // namespace marvokel::video_editor
