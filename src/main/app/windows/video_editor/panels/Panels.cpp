#include "app/windows/video_editor/panels/Panels.h"

#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/theme/Theme.h"
#include "app/windows/video_editor/VideoEditorWindow.h"

namespace marvokel::panels {

QWidget* unavailable_panel(std::size_t tab_index, SharedScroll scroll, const theme::Palette& palette) {
  const std::size_t index = tab_index < std::size(kTabNames) ? tab_index : 0;
  return panel_scaffold(kTabNames[index], std::move(scroll), {empty_state({kPanelNotAvailable}, palette)});
}

QWidget* render_export_panel(video_editor::VideoEditorWindow& window, bool exporting, float export_progress,
                             state::AppContext& context) {
  const auto settings = state::handles(context).settings;
  const bool cloud_configured = settings && settings->store()->snapshot().cloud.upload_available();
  ExportPanelModel model = video_editor::export_panel_model(window.export_state(), window.state().export_settings,
                                                            cloud_configured, std::chrono::steady_clock::now());
  model.exporting = exporting;
  model.progress = export_progress;

  QPointer<video_editor::VideoEditorWindow> target(&window);
  auto call = [target](auto method) {
    return [target, method] {
      if (target) ((*target).*method)();
    };
  };
  ExportPanelActions actions;
  actions.choose = [target](ExportField field, std::string value) {
    if (!target) return;
    switch (field) {
      case ExportField::format: return target->set_export_format(value);
      case ExportField::resolution: return target->set_export_resolution(value);
      case ExportField::quality: return target->set_export_quality(value);
      case ExportField::frame_rate: return target->set_export_frame_rate(value);
    }
  };
  actions.set_open_in_finder = [target](bool value) {
    if (target) target->set_export_open_in_finder(value);
  };
  actions.set_upload_after_export = [target](bool value) {
    if (target) target->set_upload_after_export(value);
  };
  actions.dismiss_cloud_status = call(&video_editor::VideoEditorWindow::dismiss_cloud_status);
  actions.copy_share_link = call(&video_editor::VideoEditorWindow::copy_share_link);
  actions.open_share_link = call(&video_editor::VideoEditorWindow::open_share_link);
  actions.start_export = call(&video_editor::VideoEditorWindow::choose_export_path);
  actions.cancel_export = call(&video_editor::VideoEditorWindow::cancel_export);
  return build_export_panel(model, actions, *context.theme.provider(), theme::current_palette(context.theme),
                            window.export_fields_scroll());
}

QWidget* render_active_panel(video_editor::VideoEditorWindow& window, const PanelInputs& inputs,
                             state::AppContext& context) {
  if (inputs.tab_index == kExportTab)
    return render_export_panel(window, inputs.exporting, inputs.export_progress, context);
  return unavailable_panel(inputs.tab_index, window.sidebar_scroll(), theme::current_palette(context.theme));
}

}  // namespace marvokel::panels
