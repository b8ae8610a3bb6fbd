// The sidebar's panel: rebuilt when the tab or what it shows changed, but
// never under a slider drag or while one of its text fields is being edited.
#include <filesystem>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/ui/primitives/LiveContent.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/panels/PanelRows.h"
#include "app/windows/video_editor/view/SidebarView.h"
#include "app/windows/video_editor/view/TabStrip.h"
#include "app/windows/video_editor/view/ViewState.h"
#include "common/files/FileIo.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

}  // namespace

PanelAvailability panel_availability_of(const std::optional<std::filesystem::path>& recording) {
  PanelAvailability available;
  if (!recording) return available;
  available.cursor_data = files::is_regular_file(project::cursor_data_path(*recording));
  available.camera_video = files::is_regular_file(project::camera_video_path(*recording));
  available.keys_data = files::is_regular_file(project::keys_data_path(*recording));
  available.mic_audio = files::is_regular_file(project::mic_audio_path(*recording));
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
  // The Wallpaper tab shows the desktop wallpaper: fetched once.
  if (tab == SidebarTab::Wallpaper &&
      commands_->desktop_wallpaper_state() == VideoEditorCommands::WallpaperThumbnail::NotRequested) {
    commands_->load_desktop_wallpaper(false);
  }
  if (document_->gesture_snapshot() || panel_held_) return;
  // A popup over the window (a colour picker, a popover) stays with the
  // panel it came from; the panel follows once it has gone.
  // (A select's own list has closed before it reports the choice.)
  if (QWidget* popup = QApplication::activePopupWidget(); popup && !popup->inherits("QComboBoxPrivateContainer")) {
    connect(popup, &QObject::destroyed, this, [this] { notify(); });
    return;
  }
  const QWidget* focused = QApplication::focusWidget();
  if (v.sidebar->panel() && focused && v.sidebar->panel()->isAncestorOf(focused) && text_field_focused()) return;

  // No panel shows when the project was saved: a save (the autosave comes
  // half a second after an edit, when the next click may be under way) must
  // not rebuild the panel, which would lose a press made on the old one.
  v.panel_key.state.saved_at = document_->state().saved_at;
  const PanelAvailability available = panel_availability_of(document_->recording_path());
  const PanelKey& last = v.panel_key;
  const TranscriptionStatus& t = commands_->transcription_status();
  // The loaded preview's size and sounds: the export panel says what the
  // file gets from them, also when it was built before the load ended.
  const QSize loaded_size = playback_->video_size().value_or(QSize());
  std::string fields = fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}x{}|{}", static_cast<int>(t.phase), t.progress,
                                   t.message, commands_->transcription_model(), keyboard_demo_stop_ != nullptr,
                                   subtitle_summary_.value_or(""), subtitle_segment_count_.value_or(0),
                                   cursor_summary_.value_or(""), static_cast<int>(commands_->desktop_wallpaper_state()),
                                   loaded_size.width(), loaded_size.height(), playback_->source_sound_count());
  // Compared in place: this runs at every render, also during playback.
  const bool same_panel = !tab_changed && v.panel_built && last.tab == tab && last.available == available &&
                          last.exporting == commands_->exporting() && last.selection == document_->selection() &&
                          last.drawing == document_->drawing_options() && last.window_fields == fields && last.state == document_->state();
  if (same_panel && last.export_progress == export_progress_fraction()) return;
  v.panel_key = PanelKey{tab,        document_->state(),           available, commands_->exporting(), export_progress_fraction(),
                         document_->selection(), document_->drawing_options(), std::move(fields)};
  v.panel_built = true;
  QWidget* fresh = build_panel(tab);
  // Only the export's figures moved: the shown panel takes them and keeps
  // its widgets (a Cancel held down gets its release).
  if (same_panel && fresh && v.sidebar->panel() && primitives::take_figures(*v.sidebar->panel(), *fresh)) {
    delete fresh;
    return;
  }
  // A new panel starts scrolled to the top.
  v.sidebar->set_panel(fresh);
}

}  // namespace marvokel::video_editor
