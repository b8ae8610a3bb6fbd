#include "app/editor/export/PinTask.h"

#include "app/editor/export/OutputJob.h"
#include "app/editor/export/PixelBytes.h"
#include "app/editor/export/SnapshotEncoding.h"
#include "app/editor/window/EditorWindow.h"
#include "app/editor/window/PersistedEditorState.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/windows/pin/PinWindow.h"

namespace marvokel::window {

void pin_screenshot(editor::EditorWindow& window) {
  window.document().commit_text_edit();
  auto& state = window.state();
  if (state.outputs.pin_in_progress || !window.context()) return;
  state.outputs.pin_in_progress = true;
  pin_task(window.document().export_snapshot(), &window, *window.context());
}

void pin_task(editor::ExportSnapshot snapshot, QPointer<editor::EditorWindow> window, state::AppContext& context) {
  run_output_job(
      context.continuations.get(),
      [snapshot = std::move(snapshot)]() mutable -> ui_image::SharedUiImage {
        auto rgba = exporting::compose_snapshot(std::move(snapshot));
        if (!rgba) return nullptr;
        return exporting::to_ui_image(rgba->width, rgba->height, rgba->bytes);
      },
      [window, &context](ui_image::SharedUiImage image) {
        if (!window) return;  // closed meanwhile: no pin
        auto& state = window->state();
        state.outputs.pin_in_progress = false;
        window->render();
        // The pin keeps the document, to reopen the editor on it.
        std::optional<pin::ReturnTarget> target;
        if (!state.path.empty()) {
          auto document = editor::PersistedEditorState::to_json(state.snapshot_document());
          target = pin::ReturnTarget{state.path, document ? std::optional(std::move(*document)) : std::nullopt};
        }
        if (image && pin::PinWindow::open(context, image->pixels, std::move(target))) {
          window->close();
          return;
        }
        notification::notify_static("Pin failed", "Could not open the pinned screenshot");
      });
}

}  // namespace marvokel::window
