#pragma once

// The built marvokel-app as the end-to-end tests run it: started in a
// process group of its own with a chosen environment, its standard error
// collected, every wait bounded.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/process/ChildProcess.h"
#include "support/DaemonProcess.h"
#include "support/TempTree.h"

extern char** environ;

namespace marvokel::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kAppWait = 30s;

// This process's environment with some variables replaced (none: removed).
inline std::vector<std::string> environment_with(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> out;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (!changes.contains(name)) out.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) out.push_back(name + "=" + *value);
  return out;
}

// One started program in a process group of its own (so the daemon it starts
// goes with it), its standard error collected.
class Program {
 public:
  Program(std::vector<std::string> argv, std::vector<std::string> environment) {
    process::SpawnOptions options;
    options.argv = std::move(argv);
    options.environment = std::move(environment);
    options.pipe_stderr = true;
    options.own_process_group = true;
    auto child = process::ChildProcess::spawn(options);
    if (!child) throw std::runtime_error(child.error());
    child_.emplace(std::move(*child));
  }
  ~Program() {
    if (child_ && !child_->reaped()) child_->kill_group(SIGKILL);
  }

  pid_t pid() const { return child_->pid(); }

  // Waits for the program's end, collecting what it wrote to standard error.
  std::optional<process::ExitStatus> wait_exit(std::chrono::milliseconds wait = kAppWait) {
    drain_stderr(Clock::now() + wait);
    return child_->wait_for(1s);
  }
  // Stops the program and everything it started; answers its standard error.
  std::string stop() {
    child_->kill_group(SIGKILL);
    drain_stderr(Clock::now() + 5s);
    child_->wait_for(5s);
    return stderr_;
  }
  const std::string& stderr_text() const { return stderr_; }
  // Collects standard error until it holds every one of `texts` (or the deadline).
  bool wait_for_texts(const std::vector<std::string>& texts, std::chrono::milliseconds wait = kAppWait) {
    const auto deadline = Clock::now() + wait;
    auto all_there = [&] {
      return std::ranges::all_of(texts, [&](const std::string& t) { return stderr_.find(t) != std::string::npos; });
    };
    while (!all_there()) {
      if (Clock::now() >= deadline || !read_some(deadline)) return all_there();
    }
    return true;
  }

 private:
  // One read of standard error; false at its end (every writer gone) or the deadline.
  bool read_some(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{child_->stderr_fd().get(), POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left)) <= 0) return Clock::now() < deadline;
    char buffer[4096];
    const ssize_t n = ::read(entry.fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    stderr_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  void drain_stderr(Clock::time_point deadline) {
    while (read_some(deadline)) {
    }
  }

  std::optional<process::ChildProcess> child_;
  std::string stderr_;
};

// Children of `parent` (from /proc), with the program each one runs.
inline std::vector<std::pair<pid_t, std::filesystem::path>> children_of(pid_t parent) {
  std::vector<std::pair<pid_t, std::filesystem::path>> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid != parent) continue;
    std::error_code link_error;
    out.emplace_back(std::stoi(name), std::filesystem::read_symlink(entry.path() / "exe", link_error));
  }
  return out;
}

template <typename Condition>
bool wait_until(Condition condition, std::chrono::milliseconds wait = kAppWait) {
  const auto deadline = Clock::now() + wait;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);  // polling outside state, with a deadline
  }
  return true;
}

// Private home and config folders for one run of the app.
struct AppFolders {
  TempTree tree;
  std::filesystem::path home = tree / "home";
  std::filesystem::path config = tree / "config";
  std::filesystem::path autostart = home / ".config" / "autostart" / "marvokel-app.desktop";

  AppFolders() { std::filesystem::create_directories(home / ".config"); }

  std::map<std::string, std::optional<std::string>> environment(std::optional<std::string> daemon_path) const {
    return {{"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"MARVOKEL_CONFIG_DIR", config.string()},
            {"MARVOKEL_DAEMON_PATH", std::move(daemon_path)}};
  }
};

inline std::string app_program() { return builtProgram("marvokel-app"); }

}  // namespace marvokel::test
