#pragma once

#include <filesystem>
#include <optional>

// Launch at login: keeps the desktop's autostart entry in line with the
// general.startOnLogin setting. Failures are logged ("[startup] ..."), never
// shown, and never change the setting.
namespace marvokel::startup {

// Where the entry lives and what it starts.
struct LaunchAgent {
  std::optional<std::filesystem::path> file;        // none: no home folder
  std::optional<std::filesystem::path> executable;  // none: cannot be read

  // This user's autostart entry for the running executable.
  static LaunchAgent of_this_process();
};

// The autostart entry's path, or none without a home folder.
std::optional<std::filesystem::path> launch_agent_path();

// On when the entry is there as a regular file that the desktop's settings
// have not switched off (Hidden=true, X-GNOME-Autostart-enabled=false).
bool launch_at_login_enabled(const LaunchAgent& agent);

// Writes (enabled) or removes (disabled) the entry.
void set_launch_at_login(bool enabled, const LaunchAgent& agent);
void set_launch_at_login(bool enabled);

// Start-up: changes the system only when its state differs from the setting,
// so an entry removed by hand comes back while the setting is on.
void sync_launch_at_login(bool start_on_login, const LaunchAgent& agent);
void sync_launch_at_login(bool start_on_login);

}  // namespace marvokel::startup
