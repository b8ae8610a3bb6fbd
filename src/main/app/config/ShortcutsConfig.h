#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/config/Defaults.h"
#include "common/json/JsonFwd.h"

// The "shortcuts" section: accelerator texts kept exactly as given (an empty
// text binds nothing). Default construction gives the section default, what
// a file without the section and a fresh install get; a key missing inside a
// present section takes its key default instead (ShortcutsConfig::key_defaults).
namespace marvokel::config {

struct ScreenshotShortcuts {
  std::string area;
  std::string window;
  std::string screen;
  bool operator==(const ScreenshotShortcuts&) const = default;
};

struct RecordingShortcuts {
  std::string area;
  std::string screen;
  std::string window;
  bool operator==(const RecordingShortcuts&) const = default;
};

struct EditorShortcuts {
  std::string pen = "p";
  std::string highlight = "h";
  std::string rectangle = "r";
  std::string circle = "o";
  std::string line = "l";
  std::string arrow = "a";
  std::string text = "t";
  std::string number = "n";
  std::string redact = "x";
  std::string select = "v";
  std::string crop = "c";
  std::string wallpaper = "w";
  bool operator==(const EditorShortcuts&) const = default;
};

struct EditorActionShortcuts {
  std::string upload_to_cloud = default_upload_shortcut();
  bool operator==(const EditorActionShortcuts&) const = default;
};

struct VideoEditorSidebarShortcuts {
  std::string cursor = "q";
  std::string zoom = "z";
  std::string drawing = "d";
  std::string camera = "m";
  std::string audio = "a";
  std::string wallpaper = "w";
  std::string keyboard = "k";
  std::string subtitle = "s";
  std::string first_frame = "f";
  std::string export_panel = "e";  // key "export"
  bool operator==(const VideoEditorSidebarShortcuts&) const = default;
};

// One global shortcut as handed to the hot-key registration.
struct GlobalShortcut {
  std::string accelerator;
  std::string intent;
  bool operator==(const GlobalShortcut&) const = default;
};

struct ShortcutsConfig {
  ScreenshotShortcuts screenshot{std::string(kShortcutPrefix) + "+4", std::string(kShortcutPrefix) + "+5",
                                 std::string(kShortcutPrefix) + "+3"};
  std::string capture_text;
  std::string scan_qr_code;
  std::string timer_capture;
  std::string scroll_capture;
  RecordingShortcuts recording;
  std::string history;
  std::string all_in_one = std::string(kShortcutPrefix) + "+S";
  std::string open_in_editor;
  std::string clipboard_in_editor;
  EditorShortcuts editor;
  EditorActionShortcuts editor_actions;
  VideoEditorSidebarShortcuts video_editor_sidebar;

  bool operator==(const ShortcutsConfig&) const = default;

  // What each key of a present section starts from: every global text empty,
  // the editor and sidebar letters and the upload shortcut kept.
  static ShortcutsConfig key_defaults();

  // The fourteen global shortcuts with their intent ids, in registration
  // order (where two texts collide, the earlier pair wins).
  std::vector<GlobalShortcut> global_shortcuts() const;
};

ShortcutsConfig read_shortcuts(const json::Json& value);
json::Json write_shortcuts(const ShortcutsConfig& section);

}  // namespace marvokel::config
