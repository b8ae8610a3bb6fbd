// Closing the video editor: a synchronous save decides whether it may close;
// an open file dialog or a failed save keeps it open.
#include <QCloseEvent>
#include <QPointer>

#include <fmt/format.h>

#include "app/system/Dialog.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/windows/video_editor/VideoEditorWindow.h"

namespace marvokel::video_editor {

std::pair<bool, bool> VideoEditorWindow::prepare_close() {
  if (file_dialog_open_) return {false, false};
  const bool saved = document_->save_now();
  return {saved, !saved};
}

bool VideoEditorWindow::on_close_requested() {
  if (document_->removed()) return true;
  const auto [saved, failed] = prepare_close();
  if (saved) return true;
  if (!failed) return false;  // a file dialog is open: refused silently
  if (!*close_alert_showing_) {
    *close_alert_showing_ = true;
    dialog::run_on_dialog_thread(
        "Could not close video editor",
        "Finish the open file dialog and check that the recording folder is writable, then try closing again.",
        dialog::AlertLevel::warning)
        .then([showing = close_alert_showing_] { *showing = false; });
  }
  return false;
}

void VideoEditorWindow::closeEvent(QCloseEvent* event) {
  if (!on_close_requested()) {
    event->ignore();
    return;
  }
  teardown();
  event->accept();
}

void VideoEditorWindow::teardown() {
  if (torn_down_) return;
  torn_down_ = true;
  // A deleted recording is not written (save_now answers true at once).
  const bool saved = document_->save_now();
  end_music_session(saved);
  memory::trim_malloc_heap();
}

}  // namespace marvokel::video_editor
