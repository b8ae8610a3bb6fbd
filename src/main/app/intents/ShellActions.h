#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/intents/IntentId.h"
#include "app/intents/SettingsPage.h"
#include "app/intents/ShellEvent.h"

class QWidget;

namespace marvokel::intents {

// The operations of other parts of the app that intents and the command line
// lead to. Launch fills each one in; a window that is not part of this build
// answers with a log line saying so. Tests put recorders in their place.
// Main thread only.
struct ShellActions {
  // The capture workflow's dispatcher: every intent the shell does not carry
  // out itself.
  std::function<void(IntentCode, std::optional<Anchor>)> run_intent;
  // The video editor, empty without a path.
  std::function<void(std::optional<std::filesystem::path>)> open_video_editor;
  std::function<void(settings_page::SettingsPage)> open_settings;
  // Decodes the image off the main thread, then opens the screenshot editor;
  // brings the app forward afterwards when asked.
  std::function<void(const std::filesystem::path&, bool activate)> open_image_path;
  // An area capture for a screenshot editor: hides `window` while the user
  // picks the area; `insert` later receives the image (a PNG data URL, its
  // width and height). False, and nothing done, while an editor's capture
  // is already pending.
  std::function<bool(QWidget* window, std::function<void(const std::string&, int, int)> insert)> capture_for_editor;
  // A pin window for the image.
  std::function<void(const std::filesystem::path&)> open_pin;
  // Brings the app to the front.
  std::function<void()> activate;
  // The path a file URL names, or none when the text is not a usable file URL.
  std::function<std::optional<std::filesystem::path>(std::string_view)> path_from_file_url;
  // Switches the temporary pre-recording Escape hot key on or off.
  std::function<void(bool)> set_prerecording_escape;
  // The capture workflow ends the current capture overlay session.
  std::function<void()> end_overlay_session;
  // Ends the UI application once quitting has stopped the daemon.
  std::function<void()> terminate;
};

// "[intents] no handler for <what>": a request that reaches a part of the app
// whose hook is not wired (a window opened without the running app behind it).
void log_unhandled(std::string_view what);

}  // namespace marvokel::intents
