#include "app/editor/export/DeleteTask.h"

#include <QTimer>

#include <fmt/format.h>

#include "app/config/ConfigDir.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/editor/export/DeleteOutcome.h"
#include "app/editor/export/EditorCommands.h"
#include "app/editor/export/OutputJob.h"
#include "app/editor/window/EditorWindow.h"
#include "app/history_store/HistoryStore.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/theme/Theme.h"
#include "app/ui/confirmation/ConfirmationLayer.h"
#include "app/ui/confirmation/ConfirmationView.h"

namespace marvokel::editor {

// The delete action: nothing without a source path or while the question is
// already shown; otherwise asks and starts the delete task.
void EditorCommands::delete_screenshot() {
  auto& state = window_.state();
  if (state.path.empty() || state.delete_confirmation || !window_.context()) return;
  auto [sender, answer] = confirmation::make_reply_channel();
  state.delete_confirmation =
      DeleteConfirmation{"Delete Screenshot", fmt::format("Delete {}?", state.path), "Delete", sender};
  window_.render();
  // Empty means the application's folder, as for the document's own saves.
  const auto& dir = state.persistence->config_dir;
  window::delete_task(state.path, std::move(answer), &window_, *window_.context(),
                      dir.empty() ? config::config_dir() : dir);
}

void EditorWindow::render_delete_confirmation() {
  const auto& pending = state().delete_confirmation;
  if (!delete_layer_) {
    if (!pending || !context_ || !context_->theme.provider()) return;
    delete_layer_ = new confirmation::ConfirmationLayer(this, QStringLiteral("editor-delete-confirmation"),
                                                        *context_->theme.provider());
  }
  if (!pending) {
    delete_layer_->render(std::nullopt);
    return;
  }
  delete_layer_->render(confirmation::ConfirmationView{QString::fromStdString(pending->title),
                                                       QString::fromStdString(pending->message),
                                                       QString::fromStdString(pending->confirm_label),
                                                       /*accent_look=*/0, pending->reply});
}

}  // namespace marvokel::editor

namespace marvokel::window {

void delete_task(std::filesystem::path path, confirmation::ReplyReceiver answer, QPointer<editor::EditorWindow> window,
                 state::AppContext& context, std::filesystem::path config_dir) {
  answer.on_reply(context.continuations.get(), [path = std::move(path), window, &context,
                                                config_dir = std::move(config_dir)](bool confirmed) {
    if (!window) return;
    window->state().delete_confirmation.reset();
    window->render();
    if (!confirmed) return;
    if (window->state().path != path.string()) return;  // the editor moved on to another file
    run_output_job(
        context.continuations.get(),
        [config_dir, path] { return history_store::remove_path(config_dir, path, history_store::HistoryItemKind::Screenshot); },
        [window, path, &context](history_store::HistoryDeleteOutcome outcome) {
          const auto settings = state::handles(context).settings;
          const bool show = settings && settings->store()->snapshot().general.show_deletion_notifications;
          const auto follow = delete_follow_up(outcome, path, show);
          if (follow.close_editor && window) window->close();
          if (!follow.toast) return;
          if (!follow.toast->after_update) {
            notification::notify(follow.toast->title, follow.toast->body);
            return;
          }
          QTimer::singleShot(0, context.continuations.get(), [toast = *follow.toast] {
            notification::notify(toast.title, toast.body);
          });
        });
  });
}

}  // namespace marvokel::window
