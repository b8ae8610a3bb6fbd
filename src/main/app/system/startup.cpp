#include "app/system/startup.h"

#include <fmt/core.h>

#include <cstdio>
#include <system_error>

#include "app/system/native/xdg_autostart.h"

namespace marvokel::startup {

namespace autostart = native::xdg_autostart;

LaunchAgent LaunchAgent::of_this_process() {
  return LaunchAgent{autostart::entry_path(), autostart::current_executable()};
}

std::optional<std::filesystem::path> launch_agent_path() { return autostart::entry_path(); }

bool launch_at_login_enabled(const LaunchAgent& agent) {
  if (!agent.file) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(*agent.file, error);
}

void set_launch_at_login(bool enabled, const LaunchAgent& agent) {
  if (!agent.file) return;
  std::error_code error;
  if (!enabled) {
    std::filesystem::remove(*agent.file, error);
    return;
  }
  if (!agent.executable) return;
  std::filesystem::create_directories(agent.file->parent_path(), error);
  if (error) return;
  auto written = autostart::write_entry(*agent.file, autostart::entry_content(agent.executable->string()));
  if (!written) fmt::print(stderr, "[startup] failed to write launch agent: {}\n", written.error());
}

void set_launch_at_login(bool enabled) {
  set_launch_at_login(enabled, LaunchAgent::of_this_process());
}

void sync_launch_at_login(bool start_on_login, const LaunchAgent& agent) {
  if (launch_at_login_enabled(agent) != start_on_login) set_launch_at_login(start_on_login, agent);
}

void sync_launch_at_login(bool start_on_login) {
  sync_launch_at_login(start_on_login, LaunchAgent::of_this_process());
}

}  // namespace marvokel::startup
