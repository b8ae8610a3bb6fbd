#pragma once

#include <filesystem>
#include <string_view>

// Small services that hand work to the desktop: URLs, settings panes and
// revealing files. Everything returns at once; failures are logged
// ("[desktop] ...") and never shown.
namespace marvokel::desktop {

// The scheme before the first ":" is one of http, https, ms-settings,
// x-apple.systempreferences (ASCII case ignored).
bool is_allowed_external_url(std::string_view url);

// Opens an allowed URL with the desktop's opener; anything else is refused.
void open_url(std::string_view url);

// This desktop asks for no accessibility or screen-capture permission, so
// these only log; the keyboard-shortcut pane opens the desktop's own settings
// where one is installed, and says whether one was started.
void open_accessibility_settings();
void open_screen_capture_settings();
bool open_keyboard_shortcut_settings();

// The item to select for a path: the path itself when it is no directory; a
// directory's "recording.mov"; else its first regular file in listing order;
// else the directory. Blocking (file system): call it off the UI thread.
std::filesystem::path reveal_target(const std::filesystem::path& path);

// Shows the item for `path` selected in the file manager (the item's folder
// is opened when no file manager answers). UI thread; returns at once.
void reveal_path(const std::filesystem::path& path);

}  // namespace marvokel::desktop
