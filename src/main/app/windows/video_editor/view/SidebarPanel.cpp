// The sidebar's panel: rebuilt when the tab or what it shows changed, but
// never under a slider drag or while one of its text fields is being edited.
#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelRows.h"
#include "app/windows/video_editor/view/SidebarView.h"
#include "app/windows/video_editor/view/TabStrip.h"
#include "app/windows/video_editor/view/ViewState.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

PanelAvailability panel_availability_of(const std::optional<std::filesystem::path>& recording) {
  PanelAvailability available;
  if (!recording) return available;
  available.cursor_data = is_file(project::cursor_data_path(*recording));
  available.camera_video = is_file(project::camera_video_path(*recording));
  available.keys_data = is_file(project::keys_data_path(*recording));
  available.mic_audio = is_file(project::mic_audio_path(*recording));
  return available;
}

void VideoEditorWindow::refresh_sidebar_panel(int tab) {
  ViewState& v = view();
  const bool tab_changed = tab != v.shown_tab;
  v.shown_tab = tab;
  if (tab_changed) {
    // Another tab starts at its top.
    sidebar_scroll()->offset = 0;
    export_fields_scroll()->offset = 0;
  }
  if (gesture_snapshot_) return;
  const QWidget* focused = QApplication::focusWidget();
  if (v.sidebar->panel() && focused && v.sidebar->panel()->isAncestorOf(focused) && text_field_focused()) return;

  const PanelAvailability available = panel_availability_of(recording_path_);
  const PanelKey& last = v.panel_key;
  // Compared in place: this runs at every render, also during playback.
  if (!tab_changed && v.panel_built && last.tab == tab && last.available == available &&
      last.exporting == exporting_ && last.export_progress == export_progress_fraction() &&
      last.selection == selection_ && last.state == state_) {
    return;
  }
  v.panel_key = PanelKey{tab, state_, available, exporting_, export_progress_fraction(), selection_};
  v.panel_built = true;
  // A new panel starts scrolled to the top.
  v.sidebar->set_panel(build_panel(tab));
}

}  // namespace marvokel::video_editor
