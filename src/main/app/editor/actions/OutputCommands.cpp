#include "app/editor/actions/OutputCommands.h"

#include "app/editor/actions/Commands.h"
#include "app/editor/export/EditorCommands.h"
#include "app/editor/export/PinTask.h"
#include "app/editor/export/SaveTask.h"
#include "app/editor/window/EditorWindow.h"

namespace marvokel::window {

void title_bar_action(editor::EditorWindow& window, editor::TitleBarAction action) {
  using editor::TitleBarAction;
  switch (action) {
    case TitleBarAction::CaptureAttach:
      actions::toggle_capture_mode(window.state(), actions::window_hooks(window));
      break;
    case TitleBarAction::Undo: actions::undo(window.state(), actions::window_hooks(window)); break;
    case TitleBarAction::Redo: actions::redo(window.state(), actions::window_hooks(window)); break;
    case TitleBarAction::Copy: window.commands().copy_screenshot(); break;
    case TitleBarAction::Save: save_dialog(window); break;
    case TitleBarAction::Upload: window.commands().upload_screenshot(); break;
    case TitleBarAction::Pin: pin_screenshot(window); break;
  }
  window.render();
}

}  // namespace marvokel::window
