#include "app/editor/export/UploadTask.h"

#include <QTimer>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/editor/export/EditorCommands.h"
#include "app/editor/export/OutputJob.h"
#include "app/editor/window/EditorWindow.h"
#include "app/intents/SettingsPage.h"
#include "app/state/AppContext.h"
#include "app/system/Clipboard.h"
#include "app/system/Notification.h"
#include "app/util/file_naming/FileNaming.h"

namespace marvokel::window {

}  // namespace marvokel::window

namespace marvokel::editor {

// The upload action: nothing while an upload runs; with cloud upload off or
// its provider incomplete it only opens the settings on the cloud page.
void EditorCommands::upload_screenshot() {
  auto& document = window_.document();
  auto& state = document.state();
  document.commit_text_edit();
  if (state.outputs.upload_status == UploadStatus::Uploading || !window_.context()) return;
  auto& context = *window_.context();
  const auto settings = state::handles(context).settings;
  const auto cloud = settings ? settings->store()->snapshot().cloud : config::CloudConfig{};
  if (!cloud.upload_available()) {
    if (context.actions.open_settings) context.actions.open_settings(settings_page::SettingsPage::Cloud);
    return;
  }
  auto snapshot = document.export_snapshot();
  state.outputs.upload_status = UploadStatus::Uploading;
  window_.render();
  window::upload_task(std::move(snapshot), cloud, file_naming::default_screenshot_name("png"), &window_, context);
}

}  // namespace marvokel::editor

namespace marvokel::window {

void upload_task(editor::ExportSnapshot snapshot, config::CloudConfig cloud, std::string file_name,
                 QPointer<editor::EditorWindow> window, state::AppContext& context,
                 std::chrono::milliseconds status_duration, upload::UploadEnvironment environment) {
  run_output_job(
      context.continuations.get(),
      [snapshot = std::move(snapshot), cloud = std::move(cloud), file_name = std::move(file_name),
       environment = std::move(environment)]() mutable {
        return upload_job(std::move(snapshot), cloud, file_name, environment);
      },
      [window, status_duration, &context](upload::UploadResult url) {
        const auto status = url ? editor::UploadStatus::Uploaded : editor::UploadStatus::Failed;
        if (url) {
          clipboard::write_text(*url);
          notification::notify_upload();
        } else {
          notification::notify("Upload failed", url.error());
        }
        if (!window) return;
        window->state().outputs.upload_status = status;
        window->render();
        QTimer::singleShot(status_duration, context.continuations.get(), [window, status] {
          if (!window || window->state().outputs.upload_status != status) return;  // a newer upload owns it
          window->state().outputs.upload_status = editor::UploadStatus::Idle;
          window->render();
        });
      });
}

}  // namespace marvokel::window
