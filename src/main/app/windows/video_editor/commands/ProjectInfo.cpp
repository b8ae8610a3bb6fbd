// The Project Info popover's actions: rename the bundle, copy its path,
// reveal it.
#include <fmt/format.h>

#include "app/config/ConfigDir.h"
#include "app/history_store/PathUpdate.h"
#include "app/system/Clipboard.h"
#include "app/system/Desktop.h"
#include "app/system/Notification.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/commands/ProjectRename.h"
#include "common/text/Utf8.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;

void VideoEditorWindow::reset_project_info() {
  if (document_->recording_path()) project_name_input_ = QString::fromStdString(model::project_display_name(*document_->recording_path()));
  rename_error_.reset();
  path_copied_at_.reset();
  refresh_export_views();
}

void VideoEditorWindow::rename_recording(const std::string& text) {
  if (commands_->exporting()) {
    notification::notify_video("Cannot rename recording",
                               "Wait for the video export to finish before renaming the recording.");
    return;
  }
  if (!document_->recording_path()) return;
  const std::string_view trimmed = text::trim_unicode_whitespace(text);
  if (trimmed.empty() || trimmed == model::project_display_name(*document_->recording_path())) return;

  // The renderer reads files inside the bundle: it goes before the bundle moves.
  playback_->release_preview_renderer();
  const fs::path old_recording = *document_->recording_path();
  auto renamed = rename_bundle(old_recording, text);
  if (!renamed) {
    playback_->reload_preview();
    rename_error_ = renamed.error();
    refresh_export_views();
    return;
  }
  const fs::path& new_recording = renamed->new_recording_path;
  document_->change_outside_history(
      [&](model::VideoEditorState& s) {
        if (s.wallpaper.background_image) {
          s.wallpaper.background_image =
              replace_all(*s.wallpaper.background_image, renamed->old_bundle.string(), renamed->new_bundle.string());
        }
      },
      false);
  const fs::path config = config::config_dir();
  const std::string old_text = text::sanitize_utf8(old_recording.native());
  const std::string new_text = text::sanitize_utf8(new_recording.native());
  history_store::move_thumbnails(config, old_text, new_text);
  const auto history = history_store::update_entry_path(config, old_text, new_text);

  document_->set_recording_path(new_recording);
  setWindowTitle(QString::fromStdString(model::project_display_name(new_recording)));
  move_music_session(renamed->new_bundle);
  rename_error_.reset();
  document_->bump_revision();
  playback_->reload_preview();
  refresh_export_views();

  using Kind = history_store::PathUpdateOutcome::Kind;
  if (history.kind == Kind::Failed) {
    notification::notify_video(
        "History update failed",
        fmt::format("The recording was renamed, but history may still reference its previous path: {}", history.detail));
  } else if (history.kind == Kind::RecoveryCopy) {
    notification::notify_video("History recovery copy remains",
                               fmt::format("The recording was renamed, but the recovery copy remains at {}", history.detail));
  }
}

void VideoEditorWindow::copy_project_path() {
  if (!document_->recording_path()) return;
  clipboard::write_text(text::sanitize_utf8(document_->recording_path()->native()));
  mark_copied(path_copied_at_);
}

void VideoEditorWindow::reveal_recording() {
  if (document_->recording_path()) desktop::reveal_path(*document_->recording_path());
  notify();
}

}  // namespace marvokel::video_editor
