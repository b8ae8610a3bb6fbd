// The built marvokel-app under the test desktop, with private folders: it
// starts its daemon as its child and waits for "system:ready", refuses to run
// without loadable settings, quits through the daemon's "quit", and
// scripts/run starts it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <fstream>
#include <map>
#include <thread>

#include "common/process/ChildProcess.h"
#include "platform/Windows.h"
#include "support/DaemonProcess.h"
#include "support/FakeDaemon.h"
#include "support/TempTree.h"

extern char** environ;

namespace marvokel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kAppWait = 30s;
constexpr const char* kQuitLine = R"({"id":"quit","module":"system","method":"quit"})";

// This process's environment with some variables replaced (none: removed).
std::vector<std::string> environment_with(const std::map<std::string, std::optional<std::string>>& changes) {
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
std::vector<std::pair<pid_t, std::filesystem::path>> children_of(pid_t parent) {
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

std::string app_program() { return builtProgram("marvokel-app"); }

TEST(AppEndToEnd, StartsTheDaemonAsItsChildAndCarriesOnOnceItIsReady) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  Program app({app_program()}, environment_with(folders.environment(std::nullopt)));

  const std::filesystem::path daemon = std::filesystem::canonical(builtProgram("marvokel-daemon"));
  pid_t daemon_pid = 0;
  ASSERT_TRUE(wait_until([&] {
    for (const auto& [pid, exe] : children_of(app.pid()))
      if (exe == daemon) daemon_pid = pid;
    return daemon_pid != 0;
  })) << app.stop();
  // Launch at login is synced only after the daemon start returned.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(folders.autostart); })) << app.stop();
  EXPECT_EQ(::kill(daemon_pid, 0), 0) << "the daemon was stopped";

  const std::string log = app.stop();
  EXPECT_EQ(log.find("[daemon] failed to start"), std::string::npos) << log;
  EXPECT_EQ(log.find("[settings]"), std::string::npos) << log;
}

TEST(AppEndToEnd, ASecondLaunchHandsItsIntentToTheRunningInstance) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  // A lock file left behind, naming a live process that is not the app (this
  // test): no lock is held on it, so it is stale.
  std::filesystem::create_directories(folders.config);
  std::ofstream(folders.config / "marvokel-app.lock") << ::getpid() << "\n";

  const auto environment = environment_with(folders.environment(std::nullopt));
  Program first({app_program()}, environment);
  const auto socket = folders.config / "marvokel-app.sock";
  ASSERT_TRUE(wait_until([&] { return std::filesystem::is_socket(socket); })) << first.stop();
  EXPECT_EQ(std::filesystem::status(socket).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Commands are carried out from the start of the launch on; wait until it got that far.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(folders.autostart); })) << first.stop();

  Program second({app_program(), "--intent", "record-area", "a", "b"}, environment);
  const auto status = second.wait_exit();
  ASSERT_TRUE(status) << second.stop();
  EXPECT_TRUE(status->success()) << second.stderr_text();
  EXPECT_NE(second.stderr_text().find("[single-instance] another Marvokel App instance is running \u2014 exiting"),
            std::string::npos)
      << second.stderr_text();

  EXPECT_TRUE(first.wait_for_texts({"[intents] record-area is not available in this build"})) << first.stop();
  first.stop();
}

TEST(AppEndToEnd, IntentHideTrayIconOpensOnePromptWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  const auto environment = environment_with(folders.environment(std::nullopt));
  Program app({app_program(), "--intent", "hide-tray-icon"}, environment);
  auto prompts = [&] {
    return std::ranges::count_if(platform::listWindows(), [&](const platform::WindowInfo& w) {
      return w.title == "Hide Menu Bar Icon" && w.ownerPid == app.pid() && w.viewable;
    });
  };
  ASSERT_TRUE(wait_until([&] { return prompts() == 1; })) << app.stop();

  // Asked again while it is open, then something that logs: commands run in
  // order, so once the log line is there the second ask has been handled.
  for (const char* intent : {"hide-tray-icon", "record-area"}) {
    Program again({app_program(), "--intent", intent}, environment);
    ASSERT_TRUE(again.wait_exit()) << again.stop();
  }
  ASSERT_TRUE(app.wait_for_texts({"[intents] record-area is not available in this build"})) << app.stop();
  EXPECT_EQ(prompts(), 1);
  app.stop();
}

TEST(AppEndToEnd, IntentQuitStopsTheDaemonWithOneQuitLineOnceItStarted) {
  struct Case {
    std::string script;
    std::vector<std::string> received;
    std::string start_failure;  // "" when the start succeeds
  };
  const std::vector<Case> cases = {
      {"ready\nread\nread\n", {kQuitLine}, ""},
      // A daemon that dies before it is ready: the launch goes on and quits.
      {"exit 3\n", {}, "[daemon] failed to start: Daemon exited before ready"},
  };
  for (const auto& c : cases) {
    AppFolders folders;
    FakeDaemon fake(c.script);
    Program app({app_program(), "--intent", "quit"},
                environment_with(folders.environment(FakeDaemon::program().string())));
    const auto status = app.wait_exit();
    ASSERT_TRUE(status) << c.script << app.stop();
    EXPECT_TRUE(status->success()) << c.script << app.stderr_text();
    EXPECT_EQ(fake.received(), c.received) << c.script;
    EXPECT_EQ(fake.starts().size(), 1u) << c.script;
    const auto& log = app.stderr_text();
    if (c.start_failure.empty()) {
      EXPECT_EQ(log.find("[daemon] failed to start"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find(c.start_failure), std::string::npos) << log;
    }
  }
}

TEST(AppEndToEnd, UnloadableSettingsEndTheProcessWithStatusOneBeforeTheDaemonStarts) {
  struct Case {
    std::string what;
    // Prepares the folders; answers the config folder to use.
    std::function<std::filesystem::path(const AppFolders&)> prepare;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"config.json is a folder",
       [](const AppFolders& f) {
         std::filesystem::create_directories(f.config / "config.json");
         return f.config;
       },
       "[settings] failed to load config: cannot read "},
      // The instance lock in the config folder is the first thing to fail then.
      {"the config folder cannot be made",
       [](const AppFolders& f) {
         std::ofstream(f.tree / "file") << "x";
         return f.tree / "file" / "config";
       },
       "[single-instance] cannot take the instance lock: "},
  };
  for (const auto& c : cases) {
    AppFolders folders;
    auto environment = folders.environment(FakeDaemon::program().string());
    environment["MARVOKEL_CONFIG_DIR"] = c.prepare(folders).string();
    FakeDaemon fake("ready\nhang\n");
    Program app({app_program()}, environment_with(environment));
    const auto status = app.wait_exit();
    ASSERT_TRUE(status) << c.what << app.stop();
    EXPECT_TRUE(status->exited) << c.what;
    EXPECT_EQ(status->code, 1) << c.what << app.stderr_text();
    EXPECT_NE(app.stderr_text().find(c.line), std::string::npos) << c.what << ": " << app.stderr_text();
    EXPECT_TRUE(fake.starts().empty()) << c.what;
  }
}

TEST(AppEndToEnd, AFileArgumentOpensWithoutWaitingForTheDaemon) {
  TempTree files;
  files.add({"shot.png"});
  const std::string shot = (files / "shot.png").string();
  const std::string timeout_line = "[daemon] failed to start: Daemon ready timeout";
  // A daemon that never becomes ready: the start gives up after its ready wait.
  FakeDaemon fake("hang\n");
  AppFolders with_file_folders, with_intent_folders;
  Program with_file({app_program(), shot},
                    environment_with(with_file_folders.environment(FakeDaemon::program().string())));
  Program with_intent({app_program(), "--intent", "capture-area"},
                      environment_with(with_intent_folders.environment(FakeDaemon::program().string())));
  const std::string opened = "[intents] the screenshot editor (for " + shot + ") is not available in this build";
  const std::string intent = "[intents] capture-area is not available in this build";

  ASSERT_TRUE(with_file.wait_for_texts({opened, timeout_line})) << with_file.stop();
  EXPECT_LT(with_file.stderr_text().find(opened), with_file.stderr_text().find(timeout_line))
      << with_file.stderr_text();
  // Without a file the daemon is started before the command line runs.
  ASSERT_TRUE(with_intent.wait_for_texts({intent, timeout_line})) << with_intent.stop();
  EXPECT_LT(with_intent.stderr_text().find(timeout_line), with_intent.stderr_text().find(intent))
      << with_intent.stderr_text();
}

TEST(AppEndToEnd, ScriptsRunStartsTheApp) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  FakeDaemon fake("ready\nread\n");
  auto environment = folders.environment(FakeDaemon::program().string());
  environment["MARVOKEL_BUILD_DIR"] = MARVOKEL_BUILD_DIR;
  Program run({std::string(MARVOKEL_SOURCE_DIR) + "/scripts/run", "--intent", "quit"}, environment_with(environment));
  const auto status = run.wait_exit(120s);
  ASSERT_TRUE(status) << run.stop();
  EXPECT_TRUE(status->success()) << run.stderr_text();
  // Only marvokel-app sends the quit line to its daemon.
  EXPECT_EQ(fake.received(), (std::vector<std::string>{kQuitLine})) << run.stderr_text();
}

}  // namespace
}  // namespace marvokel::test
