#include "app/editor/actions/OutputCommands.h"

#include <cstdio>

#include <fmt/format.h>

#include "app/editor/actions/Commands.h"
#include "app/editor/window/EditorWindow.h"

namespace marvokel {
namespace {

// The output tasks come with the editor's export work; until then a command
// says so instead of pretending to run.
void unavailable(std::string_view what) {
  fmt::print(stderr, "[editor] {} is not available in this build\n", what);
}

}  // namespace

namespace editor {

void EditorWindow::copy_screenshot() {
  commit_text_edit();
  if (state_.outputs.copy_in_progress) return;
  unavailable("copying the screenshot");
}

void EditorWindow::upload_screenshot() {
  commit_text_edit();
  if (state_.outputs.upload_status == UploadStatus::Uploading) return;
  unavailable("uploading the screenshot");
}

void EditorWindow::print_screenshot() {
  commit_text_edit();
  unavailable("printing the screenshot");
}

void EditorWindow::delete_screenshot() {
  if (state_.path.empty() || state_.delete_confirmation) return;
  unavailable("deleting the screenshot");
}

}  // namespace editor

namespace window {

void save_dialog(editor::EditorWindow& window) {
  window.commit_text_edit();
  if (window.state().outputs.save_in_progress) return;
  unavailable("saving the screenshot");
}

void title_bar_action(editor::EditorWindow& window, editor::TitleBarAction action) {
  using editor::TitleBarAction;
  switch (action) {
    case TitleBarAction::CaptureAttach:
      actions::toggle_capture_mode(window.state(), actions::window_hooks(window));
      break;
    case TitleBarAction::Undo: actions::undo(window.state(), actions::window_hooks(window)); break;
    case TitleBarAction::Redo: actions::redo(window.state(), actions::window_hooks(window)); break;
    case TitleBarAction::Copy: window.copy_screenshot(); break;
    case TitleBarAction::Save: save_dialog(window); break;
    case TitleBarAction::Upload: window.upload_screenshot(); break;
    case TitleBarAction::Pin:
      window.commit_text_edit();
      if (!window.state().outputs.pin_in_progress) unavailable("pinning the screenshot");
      break;
  }
  window.render();
}

}  // namespace window
}  // namespace marvokel
