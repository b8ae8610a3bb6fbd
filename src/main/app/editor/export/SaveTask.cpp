#include "app/editor/export/SaveTask.h"

#include <cstdio>
#include <system_error>

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/editor/export/OutputJob.h"
#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "app/system/Dialog.h"
#include "app/system/Notification.h"
#include "app/util/file_naming/FileNaming.h"
#include "common/log/Log.h"

namespace marvokel::window {
namespace {

namespace fs = std::filesystem;

}  // namespace

SavePanel native_save_panel() {
  return [](QWidget* parent, const SavePanelRequest& request) {
    return dialog::choose_save_path(parent, request.title, request.start_folder, request.default_name, request.filter);
  };
}

void save_dialog(editor::EditorWindow& window, SavePanel panel) {
  auto& state = window.state();
  window.document().commit_text_edit();
  if (state.outputs.save_in_progress || !window.context()) return;
  auto& context = *window.context();
  auto snapshot = window.document().export_snapshot();
  const auto settings = state::handles(context).settings;
  const auto config = settings ? settings->store()->snapshot() : config::SettingsConfig{};
  const bool jpeg = config.screenshot.format == "jpeg";
  SavePanelRequest request{
      "Save Screenshot", save_start_folder(config.save_locations.screenshot),
      QString::fromStdString(file_naming::default_screenshot_name(jpeg ? "jpg" : "png")),
      jpeg ? dialog::name_filter("JPEG Image", std::array<std::string_view, 1>{"jpg"})
           : dialog::name_filter("PNG Image", std::array<std::string_view, 1>{"png"})};
  state.outputs.save_in_progress = true;
  save_task(std::move(request), std::move(snapshot), &window, jpeg, config.screenshot.close_on_save, context,
            std::move(panel));
}

void save_task(SavePanelRequest request, editor::ExportSnapshot snapshot, QPointer<editor::EditorWindow> window,
               bool jpeg, bool close_on_save, state::AppContext& context, SavePanel panel) {
  auto chosen = panel(window.data(), request);
  auto shared_snapshot = std::make_shared<editor::ExportSnapshot>(std::move(snapshot));
  chosen.then(context.continuations.get(), [window, jpeg, close_on_save, &context,
                                            shared_snapshot](std::optional<fs::path> path) {
    if (!path) {
      if (window) window->state().outputs.save_in_progress = false;
      return;
    }
    run_output_job(
        context.continuations.get(),
        [snapshot = std::move(*shared_snapshot), jpeg, path = *path]() mutable {
          return save_job(std::move(snapshot), jpeg, path);
        },
        [window, close_on_save, &context, path = *path](std::expected<std::optional<std::string>, std::string> saved) {
          if (!saved) {
            log::error("editor", "screenshot save failed: {}", saved.error());
            notification::notify("Screenshot Save Failed", saved.error());
            if (window) window->state().outputs.save_in_progress = false;
            return;
          }
          if (path.has_parent_path()) {
            if (const auto settings = state::handles(context).settings)
              settings->store()->update(
                  [folder = path.parent_path().string()](config::SettingsConfig& s) { s.save_locations.screenshot = folder; });
          }
          if (window) {
            window->state().outputs.save_in_progress = false;
            window->render();
            if (close_on_save) window->close();
          }
          if (*saved) notification::notify("Screenshot saved", **saved);
        });
  });
}

}  // namespace marvokel::window
