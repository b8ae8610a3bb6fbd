#include "app/system/Desktop.h"

#include <QCoreApplication>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <fmt/core.h>

#include <array>
#include <string>
#include <system_error>
#include <vector>

#include "app/system/native/DesktopLauncher.h"
#include "app/util/JobPool.h"
#include "common/log/Log.h"
#include "common/text/Ascii.h"

namespace marvokel::desktop {

namespace launcher = native::desktop_launcher;

namespace {

constexpr std::array<std::string_view, 4> kAllowedSchemes = {
    "http", "https", "ms-settings", "x-apple.systempreferences"};

// Settings programs of the common desktops, each with the argument that opens
// its keyboard-shortcut page; the first one installed is used.
struct SettingsProgram {
  std::string_view program;
  std::string_view argument;  // empty: none
};
constexpr std::array<SettingsProgram, 6> kKeyboardShortcutSettings = {{
    {"gnome-control-center", "keyboard"},
    {"systemsettings", "kcm_keys"},
    {"systemsettings5", "kcm_keys"},
    {"cinnamon-settings", "keyboard"},
    {"xfce4-keyboard-settings", ""},
    {"mate-keybinding-properties", ""},
}};

void open_folder(const std::filesystem::path& folder) {
  std::array<std::string, 1> arguments{folder.string()};
  if (auto started = launcher::start_detached(launcher::kOpener, arguments); !started) {
    log::error("desktop", "failed to open {}: {}", folder.string(), started.error());
  }
}

}  // namespace

bool is_allowed_external_url(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, colon);
  for (std::string_view allowed : kAllowedSchemes) {
    if (text::equals_ignoring_ascii_case(scheme, allowed)) return true;
  }
  return false;
}

void open_url(std::string_view url) {
  if (!is_allowed_external_url(url)) {
    log::warning("desktop", "refused unsupported external URL");
    return;
  }
  std::array<std::string, 1> arguments{std::string(url)};
  if (auto started = launcher::start_detached(launcher::kOpener, arguments); !started) {
    log::error("desktop", "failed to open {}: {}", url, started.error());
  }
}

void open_accessibility_settings() {
  log::info("desktop", "no accessibility permission to grant on this desktop");
}

void open_screen_capture_settings() {
  log::info("desktop", "no screen capture permission to grant on this desktop");
}

bool open_keyboard_shortcut_settings() {
  for (const SettingsProgram& settings : kKeyboardShortcutSettings) {
    if (!launcher::on_path(settings.program)) continue;
    std::vector<std::string> arguments;
    if (!settings.argument.empty()) arguments.emplace_back(settings.argument);
    if (auto started = launcher::start_detached(settings.program, arguments); !started) {
      log::error("desktop", "failed to open {}: {}", settings.program, started.error());
      return false;
    }
    return true;
  }
  log::warning("desktop", "no keyboard shortcut settings found on this desktop");
  return false;
}

std::filesystem::path reveal_target(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return path;
  std::filesystem::path recording = path / "recording.mov";
  if (std::filesystem::is_regular_file(recording, error)) return recording;
  std::filesystem::directory_iterator entry(path, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    std::error_code entry_error;
    if (entry->is_regular_file(entry_error)) return entry->path();
  }
  return path;
}

void reveal_path(const std::filesystem::path& path) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  QtConcurrent::run(util::job_pool(),
                    [path] {
                      std::error_code error;
                      std::filesystem::path item = std::filesystem::absolute(path, error);
                      if (error) item = path;
                      // "/a/b/" is the folder b, whose parent is /a.
                      if (!item.has_filename()) item = item.parent_path();
                      return reveal_target(item);
                    })
      .then(app, [](const std::filesystem::path& target) {
        launcher::show_item(target, [target] { open_folder(target.parent_path()); });
      });
}

}  // namespace marvokel::desktop
