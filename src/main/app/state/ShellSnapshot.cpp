#include "app/state/ShellSnapshot.h"

#include "app/theme/Appearance.h"

namespace marvokel::state {

std::array<std::string, kSnapshotAcceleratorCount> snapshot_accelerators(const config::ShortcutsConfig& s) {
  const auto& e = s.editor;
  const auto& v = s.video_editor_sidebar;
  return {
      s.screenshot.area, s.screenshot.window, s.screenshot.screen,
      s.capture_text, s.scan_qr_code, s.timer_capture, s.scroll_capture,
      s.recording.area, s.recording.screen, s.recording.window,
      s.history, s.all_in_one, s.open_in_editor, s.clipboard_in_editor,
      e.pen, e.highlight, e.rectangle, e.circle, e.line, e.arrow, e.text, e.number, e.redact, e.select, e.crop,
      e.wallpaper,
      s.editor_actions.upload_to_cloud,
      v.cursor, v.zoom, v.drawing, v.camera, v.audio, v.wallpaper, v.keyboard, v.subtitle, v.first_frame,
      v.export_panel,
  };
}

ShellSnapshot build_snapshot(const config::SettingsConfig& settings, const SnapshotInputs& inputs) {
  ShellSnapshot snapshot;
  snapshot.accelerators = snapshot_accelerators(settings.shortcuts);
  snapshot.desktop_icons_hidden = inputs.desktop_icons_hidden;
  if (inputs.update) snapshot.update_version = inputs.update->available_version();
  snapshot.recording = inputs.recording;
  snapshot.dark = theme::system_is_dark(theme::parse_mode(settings.appearance.mode)) == theme::kDark;
  snapshot.tray_icon_hidden = settings.general.hide_menu_bar_icon;
  return snapshot;
}

}  // namespace marvokel::state
