#include "app/editor/actions/Commands.h"

#include "app/config/SettingsStore.h"
#include "app/editor/actions/OptionChanges.h"
#include "app/editor/actions/OutputCommands.h"
#include "app/editor/export/EditorCommands.h"
#include "app/editor/export/SaveTask.h"
#include "app/state/AppContext.h"
#include "app/editor/window/BackgroundTasks.h"
#include "app/editor/window/EditorWindow.h"

// The commands on an open window: its hooks and its action listeners.
namespace marvokel::actions {

using editor::AnnotationList;
using editor::EditorState;
using editor::EditorTool;

CommandHooks window_hooks(editor::EditorWindow& window) {
  CommandHooks h;
  h.commit_text_edit = [&window] { window.document().commit_text_edit(); };
  h.discard_text_edit = [&window] { window.document().discard_text_edit(); };
  h.finish_interaction = [&window] { window.document().finish_interaction(); };
  h.record_step = [&window](AnnotationList list) { window.document().record_step(std::move(list)); };
  h.rebuild_overlays = [&window] { window.rebuild_overlays(); };
  h.refresh_edge_color = [&window] { window.document().refresh_edge_color(); };
  h.relayout_layers = [&window] { window.relayout_layers(); };
  h.after_change = [&window] {
    window.after_change();
    window.render();
  };
  return h;
}

bool run_action(editor::EditorWindow& window, editor::EditorAction action) {
  using editor::EditorAction;
  EditorState& s = window.state();
  const CommandHooks h = window_hooks(window);
  if (auto tool = editor::action_tool(action)) {
    select_tool(s, h, static_cast<EditorTool>(*tool));
    return true;
  }
  switch (action) {
    case EditorAction::Undo: undo(s, h); return true;
    case EditorAction::Redo: redo(s, h); return true;
    case EditorAction::CopyAnnotation:
      if (!copy_annotations(s, h)) window.commands().copy_screenshot();
      return true;
    case EditorAction::CutAnnotation: cut_annotations(s, h); return true;
    case EditorAction::PasteAnnotation: paste_annotations(s, h); return true;
    case EditorAction::DeleteAnnotation: delete_selection(s, h); return true;
    case EditorAction::SelectAllAnnotations: select_all(s, h); return true;
    case EditorAction::SaveScreenshot: window::save_dialog(window); return true;
    case EditorAction::PrintScreenshot: window.commands().print_screenshot(); return true;
    case EditorAction::DeleteScreenshot: window.commands().delete_screenshot(); return true;
    case EditorAction::CloudUpload: window.commands().upload_screenshot(); return true;
    case EditorAction::ZoomIn: window.set_zoom(s.zoom + kZoomStep); window.render(); return true;
    case EditorAction::ZoomOut: window.set_zoom(s.zoom - kZoomStep); window.render(); return true;
    case EditorAction::ZoomReset: window.set_zoom(1.0f); window.render(); return true;
    case EditorAction::ApplyCrop: apply_crop(s, h); return true;
    case EditorAction::CancelCrop: cancel(s, h); return true;
    case EditorAction::ToggleCaptureMode: toggle_capture_mode(s, h); return true;
    default: return false;
  }
}

SettingsAccess app_settings(state::AppContext& context) {
  const auto handle = state::handles(context).settings;
  if (!handle) {
    // No settings loaded (tests of a bare window): changes stay in the editor.
    return {[] { return config::SettingsConfig{}; }, [](const auto&) {}};
  }
  const auto store = handle->store();
  return {[store] { return store->snapshot(); },
          [store](const std::function<void(config::SettingsConfig&)>& change) { store->update(change); }};
}

void apply_option_change(editor::EditorWindow& window, const editor::StyleChange& change, state::AppContext& context) {
  const bool wallpaper_known = window.state().desktop_wallpaper.has_value();
  apply_option_change(window.state(), window_hooks(window), app_settings(context), change);
  // The kinds whose effect needs a task of the window.
  switch (change.kind) {
    case editor::StyleKind::PickBackgroundImage: window::pick_background_image(window, context); break;
    case editor::StyleKind::OpenBackgroundEditor: window::load_form_preview(window, context); break;
    case editor::StyleKind::UseDesktopWallpaper:
      if (!wallpaper_known) window::read_desktop_wallpaper(window, context);
      break;
    default: break;
  }
  window.render();
}

}  // namespace marvokel::actions
