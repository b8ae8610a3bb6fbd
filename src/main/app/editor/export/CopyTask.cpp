#include "app/editor/export/CopyTask.h"

#include <QByteArray>
#include <QTimer>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/editor/export/EditorCommands.h"
#include "app/editor/export/OutputJob.h"
#include "app/editor/export/SnapshotEncoding.h"
#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "app/system/Clipboard.h"
#include "app/system/Notification.h"

namespace marvokel::window {

std::uint64_t& editor_copy_generation() {
  static std::uint64_t generation = 0;
  return generation;
}

}  // namespace marvokel::window

namespace marvokel::editor {

// The copy action: nothing while this editor copies; otherwise raises the
// shared counter, clears the copied indicator and starts the copy.
void EditorCommands::copy_screenshot() {
  auto& document = window_.document();
  auto& state = document.state();
  document.commit_text_edit();
  if (state.outputs.copy_in_progress || !window_.context()) return;
  const std::uint64_t generation = ++window::editor_copy_generation();
  auto snapshot = document.export_snapshot();
  const auto settings = state::handles(*window_.context()).settings;
  const bool close_on_copy = settings && settings->store()->snapshot().screenshot.close_on_copy;
  state.outputs.copied = false;
  state.outputs.copy_in_progress = true;
  window_.render();
  window::copy_task(std::move(snapshot), generation, close_on_copy, &window_, *window_.context());
}

}  // namespace marvokel::editor

namespace marvokel::window {

void copy_task(editor::ExportSnapshot snapshot, std::uint64_t generation, bool close_on_copy,
               QPointer<editor::EditorWindow> window, state::AppContext& context,
               std::chrono::milliseconds indicator_duration) {
  run_output_job(
      context.continuations.get(),
      [snapshot = std::move(snapshot)]() mutable { return exporting::encode_image(std::move(snapshot), false); },
      [window, generation, close_on_copy, indicator_duration](exporting::EncodedImage png) {
        // Without the editor the bytes or the error are dropped.
        if (!window) return;
        window->state().outputs.copy_in_progress = false;
        window->render();
        if (editor_copy_generation() != generation) return;  // a newer copy owns the clipboard
        if (!png) {
          notification::notify("Copy failed", png.error());
          return;
        }
        clipboard::write_image(QByteArray(reinterpret_cast<const char*>(png->data()), qsizetype(png->size())),
                               "image/png");
        window->state().outputs.copied = true;
        window->render();
        if (close_on_copy) {
          window->close();
          return;
        }
        QTimer::singleShot(indicator_duration, window.data(), [window] {
          if (!window) return;
          window->state().outputs.copied = false;
          window->render();
        });
      });
}

}  // namespace marvokel::window
