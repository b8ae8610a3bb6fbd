#include "app/editor/actions/EditorControls.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/config/SettingsStore.h"
#include "app/editor/actions/Commands.h"
#include "app/editor/actions/OptionChanges.h"
#include "app/editor/actions/OutputCommands.h"
#include "app/editor/title_bar/TitleBar.h"
#include "app/editor/wallpaper_sheet/RenderSheet.h"
#include "app/editor/window/BackgroundTasks.h"
#include "app/editor/window/EditorWindow.h"
#include "app/state/AppContext.h"
#include "app/theme/Theme.h"
#include "app/ui/keymap/Keymap.h"

namespace marvokel::actions {
namespace {

editor::TitleBarInputs title_bar_inputs(const editor::EditorState& s, const config::SettingsConfig& settings) {
  editor::TitleBarInputs inputs;
  inputs.tool = s.tool;
  inputs.style = s.style;
  inputs.shortcuts = settings.shortcuts.editor;
  inputs.upload_shortcut = settings.shortcuts.editor_actions.upload_to_cloud;
  inputs.can_undo = s.history.index() > 0;
  inputs.can_redo = s.history.index() + 1 < s.history.size();
  inputs.copied = s.outputs.copied;
  inputs.copying = s.outputs.copy_in_progress;
  inputs.pinning = s.outputs.pin_in_progress;
  inputs.uploading = s.outputs.upload_status == editor::UploadStatus::Uploading;
  inputs.uploaded = s.outputs.upload_status == editor::UploadStatus::Uploaded;
  inputs.capture_mode = s.outputs.capture_mode;
  return inputs;
}

}  // namespace

void attach_editor_controls(editor::EditorWindow& window, state::AppContext& context) {
  window.setProperty(keymap::kKeyContextProperty, "Editor");
  keymap::set_action_handler(&window, [&window](std::string_view name) {
    const auto action = editor::action_from_name(name);
    return action && run_action(window, *action);
  });

  QWidget* area = window.title_area();
  auto* layout = area->layout() ? area->layout() : new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new editor::TitleBar(
      *context.theme.provider(), theme::current_palette(context.theme),
      [window = QPointer<editor::EditorWindow>(&window), &context](const editor::StyleChange& change) {
        if (window) apply_option_change(*window, change, context);
      },
      [window = QPointer<editor::EditorWindow>(&window)](editor::TitleBarAction action) {
        if (window) window::title_bar_action(*window, action);
      },
      area);
  layout->addWidget(bar);
  auto previous = std::move(window.on_render);
  window.on_render = [bar = QPointer<editor::TitleBar>(bar), &context, previous](editor::EditorWindow& w) {
    if (previous) previous(w);
    if (!bar) return;
    const auto settings = state::handles(context).settings;
    bar->set_palette(theme::current_palette(context.theme));
    bar->render(title_bar_inputs(w.state(), settings ? settings->store()->snapshot() : config::SettingsConfig{}));
    window::start_sheet_tasks(w, context);
    wallpaper_sheet::render_wallpaper_sheet(w, [window = QPointer<editor::EditorWindow>(&w), &context](const editor::StyleChange& change) {
      if (window) apply_option_change(*window, change, context);
    });
  };
}

}  // namespace marvokel::actions
