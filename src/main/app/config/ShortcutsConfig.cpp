#include "app/config/ShortcutsConfig.h"

#include <array>
#include <span>

#include "common/json/PathFields.h"

namespace marvokel::config {

namespace fields = json::fields;

using json::Json;

using fields::Field;

namespace {

const std::array<Field<ScreenshotShortcuts>, 3> kScreenshotKeys{{
    {"area", &ScreenshotShortcuts::area},
    {"window", &ScreenshotShortcuts::window},
    {"screen", &ScreenshotShortcuts::screen},
}};

const std::array<Field<RecordingShortcuts>, 3> kRecordingKeys{{
    {"area", &RecordingShortcuts::area},
    {"screen", &RecordingShortcuts::screen},
    {"window", &RecordingShortcuts::window},
}};

using Editor = EditorShortcuts;
const std::array<Field<Editor>, 12> kEditorKeys{{
    {"pen", &Editor::pen},
    {"highlight", &Editor::highlight},
    {"rectangle", &Editor::rectangle},
    {"circle", &Editor::circle},
    {"line", &Editor::line},
    {"arrow", &Editor::arrow},
    {"text", &Editor::text},
    {"number", &Editor::number},
    {"redact", &Editor::redact},
    {"select", &Editor::select},
    {"crop", &Editor::crop},
    {"wallpaper", &Editor::wallpaper},
}};

const std::array<Field<EditorActionShortcuts>, 1> kEditorActionsKeys{{
    {"uploadToCloud", &EditorActionShortcuts::upload_to_cloud},
}};

using Sidebar = VideoEditorSidebarShortcuts;
const std::array<Field<Sidebar>, 10> kSidebarKeys{{
    {"cursor", &Sidebar::cursor},
    {"zoom", &Sidebar::zoom},
    {"drawing", &Sidebar::drawing},
    {"camera", &Sidebar::camera},
    {"audio", &Sidebar::audio},
    {"wallpaper", &Sidebar::wallpaper},
    {"keyboard", &Sidebar::keyboard},
    {"subtitle", &Sidebar::subtitle},
    {"first-frame", &Sidebar::first_frame},
    {"export", &Sidebar::export_panel},
}};

// The global texts that stand alone at the top level of the section.
const std::array<Field<ShortcutsConfig>, 8> kGlobalKeyTexts{{
    {"captureText", &ShortcutsConfig::capture_text},
    {"scanQRCode", &ShortcutsConfig::scan_qr_code},
    {"timerCapture", &ShortcutsConfig::timer_capture},
    {"scrollCapture", &ShortcutsConfig::scroll_capture},
    {"history", &ShortcutsConfig::history},
    {"allInOne", &ShortcutsConfig::all_in_one},
    {"openInEditor", &ShortcutsConfig::open_in_editor},
    {"clipboardInEditor", &ShortcutsConfig::clipboard_in_editor},
}};

}  // namespace

ShortcutsConfig ShortcutsConfig::key_defaults() {
  ShortcutsConfig s;
  s.screenshot = {};
  s.all_in_one.clear();
  return s;
}

std::vector<GlobalShortcut> ShortcutsConfig::global_shortcuts() const {
  return {
      {screenshot.area, "capture-area"},
      {screenshot.window, "capture-window"},
      {screenshot.screen, "capture-screen"},
      {all_in_one, "all-in-one"},
      {capture_text, "capture-text"},
      {scan_qr_code, "scan-qr-code"},
      {timer_capture, "timer-capture"},
      {scroll_capture, "scroll-capture"},
      {history, "history"},
      {open_in_editor, "open-in-editor"},
      {clipboard_in_editor, "open-clipboard-in-editor"},
      {recording.area, "record-area"},
      {recording.window, "record-window"},
      {recording.screen, "record-screen"},
  };
}

ShortcutsConfig read_shortcuts(const Json& value) {
  ShortcutsConfig s = ShortcutsConfig::key_defaults();
  fields::for_each_member(value, "shortcuts", [&](const std::string& key, const Json& v) {
    if (key == "screenshot")
      s.screenshot = fields::read_record<ScreenshotShortcuts>(v, "shortcuts.screenshot", kScreenshotKeys);
    else if (key == "recording")
      s.recording = fields::read_record<RecordingShortcuts>(v, "shortcuts.recording", kRecordingKeys);
    else if (key == "editor") s.editor = fields::read_record<Editor>(v, "shortcuts.editor", kEditorKeys);
    else if (key == "editorActions")
      s.editor_actions = fields::read_record<EditorActionShortcuts>(v, "shortcuts.editorActions", kEditorActionsKeys);
    else if (key == "videoEditorSidebar")
      s.video_editor_sidebar = fields::read_record<Sidebar>(v, "shortcuts.videoEditorSidebar", kSidebarKeys);
    else fields::read_field<ShortcutsConfig>(s, kGlobalKeyTexts, key, v, "shortcuts");
  });
  return s;
}

Json write_shortcuts(const ShortcutsConfig& s) {
  const std::span<const Field<ShortcutsConfig>> texts(kGlobalKeyTexts);
  Json j = Json::object();
  j["screenshot"] = fields::write_record<ScreenshotShortcuts>(s.screenshot, kScreenshotKeys);
  fields::write_fields(j, s, texts.first(4));  // captureText .. scrollCapture
  j["recording"] = fields::write_record<RecordingShortcuts>(s.recording, kRecordingKeys);
  fields::write_fields(j, s, texts.subspan(4));  // history .. clipboardInEditor
  j["editor"] = fields::write_record<Editor>(s.editor, kEditorKeys);
  j["editorActions"] = fields::write_record<EditorActionShortcuts>(s.editor_actions, kEditorActionsKeys);
  j["videoEditorSidebar"] = fields::write_record<Sidebar>(s.video_editor_sidebar, kSidebarKeys);
  return j;
}

}  // namespace marvokel::config
