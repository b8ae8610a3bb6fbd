#include "app/config/ShortcutsConfig.h"

#include "app/config/JsonFields.h"

namespace marvokel::config {

using json::Json;
using namespace fields;

namespace {

ScreenshotShortcuts read_screenshot_shortcuts(const Json& value) {
  ScreenshotShortcuts s;
  for_each_member(value, "shortcuts.screenshot", [&](const std::string& key, const Json& v) {
    const auto where = path("shortcuts.screenshot", key);
    if (key == "area") s.area = read_text(v, where);
    else if (key == "window") s.window = read_text(v, where);
    else if (key == "screen") s.screen = read_text(v, where);
  });
  return s;
}

RecordingShortcuts read_recording_shortcuts(const Json& value) {
  RecordingShortcuts s;
  for_each_member(value, "shortcuts.recording", [&](const std::string& key, const Json& v) {
    const auto where = path("shortcuts.recording", key);
    if (key == "area") s.area = read_text(v, where);
    else if (key == "screen") s.screen = read_text(v, where);
    else if (key == "window") s.window = read_text(v, where);
  });
  return s;
}

// The letter groups are written and read through one table each, so the key
// order and the key names live in one place.
using Editor = EditorShortcuts;
constexpr const char* kEditorKeys[] = {"pen",  "highlight", "rectangle", "circle", "line", "arrow",
                                       "text", "number",    "redact",    "select", "crop", "wallpaper"};
std::string Editor::*const kEditorFields[] = {&Editor::pen,    &Editor::highlight, &Editor::rectangle,
                                              &Editor::circle, &Editor::line,      &Editor::arrow,
                                              &Editor::text,   &Editor::number,    &Editor::redact,
                                              &Editor::select, &Editor::crop,      &Editor::wallpaper};

Editor read_editor_shortcuts(const Json& value) {
  Editor s;
  for_each_member(value, "shortcuts.editor", [&](const std::string& key, const Json& v) {
    for (std::size_t i = 0; i < std::size(kEditorKeys); ++i)
      if (key == kEditorKeys[i]) s.*kEditorFields[i] = read_text(v, path("shortcuts.editor", key));
  });
  return s;
}

EditorActionShortcuts read_editor_actions(const Json& value) {
  EditorActionShortcuts s;
  for_each_member(value, "shortcuts.editorActions", [&](const std::string& key, const Json& v) {
    if (key == "uploadToCloud") s.upload_to_cloud = read_text(v, "shortcuts.editorActions.uploadToCloud");
  });
  return s;
}

using Sidebar = VideoEditorSidebarShortcuts;
constexpr const char* kSidebarKeys[] = {"cursor",   "zoom",     "drawing",  "camera",      "audio",
                                        "wallpaper", "keyboard", "subtitle", "first-frame", "export"};
std::string Sidebar::*const kSidebarFields[] = {&Sidebar::cursor,   &Sidebar::zoom,        &Sidebar::drawing,
                                                &Sidebar::camera,   &Sidebar::audio,       &Sidebar::wallpaper,
                                                &Sidebar::keyboard, &Sidebar::subtitle,    &Sidebar::first_frame,
                                                &Sidebar::export_panel};

Sidebar read_sidebar(const Json& value) {
  Sidebar s;
  for_each_member(value, "shortcuts.videoEditorSidebar", [&](const std::string& key, const Json& v) {
    for (std::size_t i = 0; i < std::size(kSidebarKeys); ++i)
      if (key == kSidebarKeys[i]) s.*kSidebarFields[i] = read_text(v, path("shortcuts.videoEditorSidebar", key));
  });
  return s;
}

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
  for_each_member(value, "shortcuts", [&](const std::string& key, const Json& v) {
    const auto where = path("shortcuts", key);
    if (key == "screenshot") s.screenshot = read_screenshot_shortcuts(v);
    else if (key == "captureText") s.capture_text = read_text(v, where);
    else if (key == "scanQRCode") s.scan_qr_code = read_text(v, where);
    else if (key == "timerCapture") s.timer_capture = read_text(v, where);
    else if (key == "scrollCapture") s.scroll_capture = read_text(v, where);
    else if (key == "recording") s.recording = read_recording_shortcuts(v);
    else if (key == "history") s.history = read_text(v, where);
    else if (key == "allInOne") s.all_in_one = read_text(v, where);
    else if (key == "openInEditor") s.open_in_editor = read_text(v, where);
    else if (key == "clipboardInEditor") s.clipboard_in_editor = read_text(v, where);
    else if (key == "editor") s.editor = read_editor_shortcuts(v);
    else if (key == "editorActions") s.editor_actions = read_editor_actions(v);
    else if (key == "videoEditorSidebar") s.video_editor_sidebar = read_sidebar(v);
  });
  return s;
}

Json write_shortcuts(const ShortcutsConfig& s) {
  Json screenshot = Json::object();
  screenshot["area"] = s.screenshot.area;
  screenshot["window"] = s.screenshot.window;
  screenshot["screen"] = s.screenshot.screen;

  Json recording = Json::object();
  recording["area"] = s.recording.area;
  recording["screen"] = s.recording.screen;
  recording["window"] = s.recording.window;

  Json editor = Json::object();
  for (std::size_t i = 0; i < std::size(kEditorKeys); ++i) editor[kEditorKeys[i]] = s.editor.*kEditorFields[i];

  Json actions = Json::object();
  actions["uploadToCloud"] = s.editor_actions.upload_to_cloud;

  Json sidebar = Json::object();
  for (std::size_t i = 0; i < std::size(kSidebarKeys); ++i)
    sidebar[kSidebarKeys[i]] = s.video_editor_sidebar.*kSidebarFields[i];

  Json j = Json::object();
  j["screenshot"] = std::move(screenshot);
  j["captureText"] = s.capture_text;
  j["scanQRCode"] = s.scan_qr_code;
  j["timerCapture"] = s.timer_capture;
  j["scrollCapture"] = s.scroll_capture;
  j["recording"] = std::move(recording);
  j["history"] = s.history;
  j["allInOne"] = s.all_in_one;
  j["openInEditor"] = s.open_in_editor;
  j["clipboardInEditor"] = s.clipboard_in_editor;
  j["editor"] = std::move(editor);
  j["editorActions"] = std::move(actions);
  j["videoEditorSidebar"] = std::move(sidebar);
  return j;
}

}  // namespace marvokel::config
