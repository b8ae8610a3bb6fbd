#pragma once

namespace marvokel::editor {

class EditorWindow;

// The outputs of one editor that run as tasks: copy, upload, print and
// delete. Each starts from the document's export snapshot, marks its
// progress in the state and redraws the window it was started from; the
// task's result comes back through that window while it is open. Save and
// pin are started by the title bar (window::save_dialog, window::pin_task).
class EditorCommands {
 public:
  explicit EditorCommands(EditorWindow& window) : window_(window) {}

  void copy_screenshot();
  void upload_screenshot();
  void print_screenshot();
  void delete_screenshot();

 private:
  EditorWindow& window_;
};

}  // namespace marvokel::editor
