// Delete Video: the confirmation, then the recording and its history entry
// go and the editor closes.
#include <QTimer>

#include <fmt/format.h>

#include "app/config/ConfigDir.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/history_store/HistoryStore.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/windows/video_editor/commands/VideoEditorCommands.h"
#include "app/windows/video_editor/document/VideoEditorDocument.h"
#include "app/windows/video_editor/model/TimelineItems.h"

namespace marvokel::video_editor {

namespace fs = std::filesystem;

void VideoEditorCommands::delete_video() {
  if (exporting()) {
    notification::notify_video("Cannot delete recording",
                               "Wait for the video export to finish before deleting the recording.");
    return;
  }
  if (!document_.recording_path()) return;
  (void)listener_.ask_confirmation(
      "Delete Video",
      QString::fromStdString(fmt::format("Delete {}? This removes the recording and all of its assets.",
                                         model::project_display_name(*document_.recording_path()))),
      "Delete", 0,
      [this, confirmed_path = *document_.recording_path()](bool confirmed) { finish_delete(confirmed, confirmed_path); });
}

void VideoEditorCommands::finish_delete(bool confirmed, const fs::path& confirmed_path) {
  if (!confirmed || !document_.recording_path() || *document_.recording_path() != confirmed_path || exporting()) return;

  const auto outcome =
      history_store::remove_path(config::config_dir(), confirmed_path, history_store::HistoryItemKind::Video);
  using Kind = history_store::HistoryDeleteOutcome::Kind;
  if (outcome.kind == Kind::CleanupFailed || outcome.kind == Kind::LoadFailed) {
    notification::notify_video("Delete failed", "The recording could not be deleted");
    return;
  }
  bool show_deleted = true;
  if (context_) {
    if (const auto settings = state::handles(*context_).settings)
      show_deleted = settings->store()->snapshot().general.show_deletion_notifications;
  }
  document_.mark_removed();
  listener_.close_deleted_project();

  if (outcome.kind == Kind::RemovedWithRecoveryCopy) {
    notification::notify_video("History recovery copy remains",
                               fmt::format("Could not remove the saved recovery copy at {}", outcome.recovery_path));
  } else if (outcome.kind == Kind::PersistFailed) {
    notification::notify_video(
        "History update failed",
        fmt::format("The recording was deleted, but its history entry may return after restart: {}", outcome.error));
  } else if (show_deleted) {
    QTimer::singleShot(0, [notice = history_store::deletion_notice(history_store::HistoryItemKind::Video, confirmed_path)] {
      notification::notify_video(notice.first, notice.second);
    });
  }
}

}  // namespace marvokel::video_editor
