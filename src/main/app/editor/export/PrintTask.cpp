#include "app/editor/export/PrintTask.h"

#include "app/editor/export/EditorCommands.h"
#include "app/editor/export/OutputJob.h"
#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"

namespace marvokel::editor {

// The print action. Printing goes through the daemon's print module, which
// this platform has, so there is no "Printing unavailable" branch.
void EditorCommands::print_screenshot() {
  auto* context = window_.context();
  if (!context) return;
  window_.document().commit_text_edit();
  window::print_task(window_.document().export_snapshot(), state::handles(*context).daemon, *context);
}

}  // namespace marvokel::editor

namespace marvokel::window {

void print_task(editor::ExportSnapshot snapshot, std::shared_ptr<daemon::DaemonClient> client,
                state::AppContext& context) {
  run_output_job(
      context.continuations.get(),
      [snapshot = std::move(snapshot), client = std::move(client)]() mutable {
        return print_request(std::move(snapshot), std::move(client));
      },
      [](std::expected<void, std::string> printed) {
        if (!printed) notification::notify("Printing failed", printed.error());
      });
}

}  // namespace marvokel::window
