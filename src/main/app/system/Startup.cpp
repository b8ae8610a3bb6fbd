#include "app/system/Startup.h"

#include <fmt/core.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "app/system/native/XdgAutostart.h"
#include "common/log/Log.h"
#include "common/os/Executable.h"

namespace marvokel::startup {

namespace autostart = native::xdg_autostart;

LaunchAgent LaunchAgent::of_this_process() {
  return LaunchAgent{autostart::entry_path(), os::current_executable()};
}

std::optional<std::filesystem::path> launch_agent_path() { return autostart::entry_path(); }

bool launch_at_login_enabled(const LaunchAgent& agent) {
  if (!agent.file) return false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(*agent.file, error)) return false;
  // Entries are a few lines; anything far larger is not ours to parse.
  constexpr std::uintmax_t kMaxEntrySize = 64 * 1024;
  std::uintmax_t size = std::filesystem::file_size(*agent.file, error);
  if (error || size > kMaxEntrySize) return true;
  std::ifstream in(*agent.file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !autostart::switched_off(content);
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
  if (!written) log::error("startup", "failed to write launch agent: {}", written.error());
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
