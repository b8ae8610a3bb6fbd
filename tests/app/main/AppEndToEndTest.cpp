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

#include "common/json/Json.h"
#include "common/process/ChildProcess.h"
#include "common/process/FindProgram.h"
#include "platform/Windows.h"
#include "support/DaemonProcess.h"
#include "support/FakeDaemon.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"
#include "support/XcbWindowTree.h"

#include "AppProgram.h"

namespace marvokel::test {
namespace {

constexpr const char* kQuitLine = R"({"id":"quit","module":"system","method":"quit"})";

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

// The shared objects mapped into a process, by path.
std::string mapped_objects(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string objects;
  for (std::string line; std::getline(maps, line);) {
    if (const auto slash = line.find('/'); slash != std::string::npos) objects += line.substr(slash) + "\n";
  }
  return objects;
}

// What the app opens on first use (cloud upload, preview sound, the
// keychain, rare image formats, digests and ciphers) costs every start its
// loading time unless it stays out until then: a direct call added anywhere
// links it again. (The daemon maps libcrypto anyway, through FFmpeg.)
TEST(AppEndToEnd, ALaunchLoadsNoneOfTheLibrariesOpenedOnFirstUse) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  Program app({app_program()}, environment_with(folders.environment(std::nullopt)));
  // The whole launch has run once launch at login is synced.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(folders.autostart); })) << app.stop();
  const std::string objects = mapped_objects(app.pid());
  ASSERT_NE(objects.find("libQt6Core.so"), std::string::npos) << objects;
  for (const char* library :
       {"libcrypto.so", "libcurl.so", "libpulse.so", "libsecret-1.so", "marvokel-image-formats.so"}) {
    EXPECT_EQ(objects.find(library), std::string::npos) << "the app loaded " << library;
  }
  app.stop();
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

  EXPECT_TRUE(first.wait_for_texts({"[recorder] record-area: opening the target selection"})) << first.stop();
  first.stop();
}

TEST(AppEndToEnd, IntentHideTrayIconOpensOnePromptWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  const auto environment = environment_with(folders.environment(std::nullopt));
  Program app({app_program(), "--intent", "hide-tray-icon"}, environment);
  auto prompts = [&] {
    return std::ranges::count_if(platform::listWindows(), [&](const platform::WindowInfo& w) {
      return w.title == "Hide Tray Icon" && w.ownerPid == app.pid() && w.viewable;
    });
  };
  ASSERT_TRUE(wait_until([&] { return prompts() == 1; })) << app.stop();

  // Asked again while it is open, then something that logs: commands run in
  // order, so once the log line is there the second ask has been handled.
  for (const char* intent : {"hide-tray-icon", "record-area"}) {
    Program again({app_program(), "--intent", intent}, environment);
    ASSERT_TRUE(again.wait_exit()) << again.stop();
  }
  ASSERT_TRUE(app.wait_for_texts({"[recorder] record-area: opening the target selection"})) << app.stop();
  EXPECT_EQ(prompts(), 1);
  app.stop();
}

// The lines received besides the freeze prewarm that the launch sends once
// the daemon runs (it may come before the quit line or not at all).
std::vector<std::string> without_prewarm(std::vector<std::string> received) {
  std::erase_if(received, [](const std::string& line) {
    return line.find(R"("module":"freeze-screen","method":"prewarm")") != std::string::npos;
  });
  return received;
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
    EXPECT_EQ(without_prewarm(fake.received()), c.received) << c.script;
    EXPECT_EQ(fake.starts().size(), 1u) << c.script;
    const auto& log = app.stderr_text();
    if (c.start_failure.empty()) {
      EXPECT_EQ(log.find("[daemon] failed to start"), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find(c.start_failure), std::string::npos) << log;
    }
  }
}

// A config.json that is a folder cannot be read: the load fails with the
// line on standard error and the app ends with status 1 on its own, no
// window shown and its daemon never started.
TEST(AppEndToEnd, UnloadableSettingsEndTheProcessWithStatusOne) {
  AppFolders folders;
  std::filesystem::create_directories(folders.config / "config.json");
  FakeDaemon fake("ready\nhang\n");
  Program app({app_program()}, environment_with(folders.environment(FakeDaemon::program().string())));
  const auto status = app.wait_exit();
  ASSERT_TRUE(status) << "the app waited for something after the load failed" << app.stop();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 1) << app.stderr_text();
  EXPECT_NE(app.stderr_text().find("[settings] failed to load config: cannot read "), std::string::npos)
      << app.stderr_text();
  EXPECT_TRUE(fake.starts().empty());
}

// Without a config folder the instance lock in it is the first thing to
// fail: before any window can show, so the line on standard error is all.
TEST(AppEndToEnd, AConfigFolderThatCannotBeMadeEndsTheProcessWithStatusOne) {
  AppFolders folders;
  std::ofstream(folders.tree / "file") << "x";
  auto environment = folders.environment(FakeDaemon::program().string());
  environment["MARVOKEL_CONFIG_DIR"] = (folders.tree / "file" / "config").string();
  FakeDaemon fake("ready\nhang\n");
  Program app({app_program()}, environment_with(environment));
  const auto status = app.wait_exit();
  ASSERT_TRUE(status) << app.stop();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 1) << app.stderr_text();
  EXPECT_NE(app.stderr_text().find("[single-instance] cannot take the instance lock: "), std::string::npos)
      << app.stderr_text();
  EXPECT_TRUE(fake.starts().empty());
}

// A history.json cut short (a crash while something wrote it) is reported
// by the history window, which stays open. A quit then ends the app within
// the quit's bound, the window open or not: it used to sit without its daemon,
// holding the instance lock, until killed.
TEST(AppEndToEnd, QuitWithTheHistoryOpenOnATruncatedIndexEndsTheApp) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  std::filesystem::create_directories(folders.config);
  std::ofstream(folders.config / "config.json") << R"({"onboarding": {"completed": true}})";
  json::Json items = json::Json::array();
  for (int i = 0; i < 20; ++i)
    items.push_back({{"id", "entry-" + std::to_string(i)},
                     {"timestamp", 1700000000000LL + i},
                     {"originalPath", (folders.tree / ("shot-" + std::to_string(i) + ".png")).string()},
                     {"type", "screenshot"}});
  const std::string whole = items.dump(2);
  std::ofstream(folders.config / "history.json") << whole.substr(0, whole.size() / 2);

  const auto environment = environment_with(folders.environment(std::nullopt));
  Program app({app_program()}, environment);
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(folders.autostart); })) << app.stop();
  Program history({app_program(), "--intent", "history"}, environment);
  ASSERT_TRUE(history.wait_exit()) << history.stop();
  ASSERT_TRUE(wait_until([&] {
    return std::ranges::any_of(platform::listWindows(), [&](const platform::WindowInfo& w) {
      return w.title == "History" && w.ownerPid == app.pid() && w.onScreen();
    });
  })) << app.stop();
  ASSERT_TRUE(app.wait_for_texts({"[history] failed to load "})) << app.stop();

  Program quit({app_program(), "--intent", "quit"}, environment);
  ASSERT_TRUE(quit.wait_exit()) << quit.stop();
  // The daemon's half second and the start of the next event loop turn, with
  // room for a loaded machine.
  const auto status = app.wait_exit(10s);
  ASSERT_TRUE(status) << "the app did not end:\n" << app.stop();
  EXPECT_TRUE(status->success()) << app.stderr_text();

  // The instance lock went with it: the next launch is the app itself, not
  // a second launch handing over to a holder of the lock.
  std::filesystem::remove(folders.autostart);
  Program again({app_program()}, environment);
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(folders.autostart); })) << again.stop();
  EXPECT_EQ(::kill(again.pid(), 0), 0) << again.stop();
  Program quit_again({app_program(), "--intent", "quit"}, environment);
  ASSERT_TRUE(quit_again.wait_exit()) << quit_again.stop();
  const auto ended = again.wait_exit(10s);
  ASSERT_TRUE(ended) << "the next launch did not end:\n" << again.stop();
  EXPECT_TRUE(ended->success()) << again.stderr_text();
}

// The informational options answer on standard output and end at once: no
// config folder, lock, autostart entry or daemon, even beside a running app.
TEST(AppEndToEnd, HelpAndVersionPrintAndExitWithoutWritingAnything) {
  struct Case {
    const char* option;
    const char* expected;
  };
  for (const Case& c : {Case{"--help", "Usage: marvokel-app"}, Case{"-h", "--intent ID"},
                        Case{"--version", "marvokel-app "}}) {
    AppFolders folders;
    FakeDaemon fake("ready\nhang\n");
    process::SpawnOptions options;
    options.argv = {app_program(), c.option};
    options.environment = environment_with(folders.environment(FakeDaemon::program().string()));
    options.pipe_stdout = true;
    options.null_stdin = true;
    auto child = process::ChildProcess::spawn(options);
    ASSERT_TRUE(child) << child.error();
    std::string out;
    char buffer[4096];
    pollfd fd{child->stdout_fd().get(), POLLIN, 0};
    const auto deadline = Clock::now() + kAppWait;
    while (Clock::now() < deadline && ::poll(&fd, 1, 1000) >= 0) {
      if (!(fd.revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    const auto status = child->wait_for(5s);
    if (!status) child->kill(SIGKILL);
    ASSERT_TRUE(status) << c.option;
    EXPECT_TRUE(status->success()) << c.option;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.option << ": " << out;
    EXPECT_FALSE(std::filesystem::exists(folders.config)) << c.option;
    EXPECT_FALSE(std::filesystem::exists(folders.autostart)) << c.option;
    EXPECT_TRUE(fake.starts().empty()) << c.option;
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
  Program with_intent({app_program(), "--intent", "record-area"},
                      environment_with(with_intent_folders.environment(FakeDaemon::program().string())));
  // The file is no image: the editor's refusal shows it was opened at once.
  const std::string opened = "[editor] could not open " + shot + ":";
  const std::string intent = "[recorder] record-area: opening the target selection";

  ASSERT_TRUE(with_file.wait_for_texts({opened, timeout_line})) << with_file.stop();
  EXPECT_LT(with_file.stderr_text().find(opened), with_file.stderr_text().find(timeout_line))
      << with_file.stderr_text();
  // Without a file the daemon is started before the command line runs.
  ASSERT_TRUE(with_intent.wait_for_texts({intent, timeout_line})) << with_intent.stop();
  EXPECT_LT(with_intent.stderr_text().find(timeout_line), with_intent.stderr_text().find(intent))
      << with_intent.stderr_text();
}

// "open-in-editor" takes no file: with one after it the panel still asks
// which image to open, and the file is not opened.
TEST(AppEndToEnd, OpenInEditorAsksWithItsPanelEvenWithAFileAfterIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  TempTree files;
  files.add({"shot.png"});
  const std::string shot = (files / "shot.png").string();
  AppFolders folders;
  FakeDaemon fake("ready\nserve\n");
  Program app({app_program(), "--intent", "open-in-editor", shot},
              environment_with(folders.environment(FakeDaemon::program().string())));
  ASSERT_TRUE(wait_until([&] {
    return std::ranges::any_of(platform::listWindows(), [&](const platform::WindowInfo& w) {
      return w.title == "Open in Editor" && w.ownerPid == app.pid() && w.onScreen();
    });
  })) << app.stop();
  const std::string log = app.stop();
  EXPECT_EQ(log.find("[editor] could not open"), std::string::npos) << log;
}

TEST(AppEndToEnd, ScriptsRunStartsTheApp) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  FakeDaemon fake("ready\nserve\n");
  auto environment = folders.environment(FakeDaemon::program().string());
  environment["MARVOKEL_BUILD_DIR"] = MARVOKEL_BUILD_DIR;
  Program run({std::string(MARVOKEL_SOURCE_DIR) + "/scripts/run", "--intent", "quit"}, environment_with(environment));
  const auto status = run.wait_exit(120s);
  ASSERT_TRUE(status) << run.stop();
  EXPECT_TRUE(status->success()) << run.stderr_text();
  // Only marvokel-app sends the quit line to its daemon.
  EXPECT_EQ(without_prewarm(fake.received()), (std::vector<std::string>{kQuitLine})) << run.stderr_text();
}

// A capture taken while a full-screen player has the focus: its card shows
// above the player, where its buttons can be reached, and the player keeps
// the focus.
TEST(AppEndToEnd, TheCaptureCardShowsAboveAFocusedFullScreenWindow) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  const auto shot = folders.tree / "shot.png";
  ASSERT_EQ(runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=c=0x3366cc:s=400x300", "-frames:v", "1",
                        shot.string()})
                .code,
            0);
  const auto ffplay = process::find_program("ffplay");
  ASSERT_TRUE(ffplay);
  process::SpawnOptions options;
  options.argv = {ffplay->string(), "-fs", "-an", "-loglevel", "quiet", "-window_title", "full-screen player",
                  "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10"};
  auto player = process::ChildProcess::spawn(options);
  ASSERT_TRUE(player) << player.error();
  XcbWindowTree stacking;
  xcb_window_t player_window = 0;
  ASSERT_TRUE(wait_until([&] {
    player_window = stacking.shown_window_titled("full-screen player");
    return player_window != 0 && stacking.active_window() == player_window;
  })) << "the player shows, full screen and focused";

  std::filesystem::create_directories(folders.config);
  std::ofstream(folders.config / "config.json") << R"({"onboarding": {"completed": true}})";
  FakeDaemon fake("ready\nhang\n");
  Program app({app_program(), "--preview-window", "capture-preview", shot.string()},
              environment_with(folders.environment(FakeDaemon::program().string())));
  xcb_window_t card = 0;
  ASSERT_TRUE(wait_until([&] {
    card = stacking.shown_window_titled("Marvokel capture preview");
    return card != 0;
  })) << app.stop();
  EXPECT_TRUE(wait_until([&] { return stacking.position_of(card) > stacking.position_of(player_window); }, 5s))
      << "card at " << stacking.position_of(card) << ", player at " << stacking.position_of(player_window) << "\n"
      << app.stop();
  EXPECT_EQ(stacking.active_window(), player_window) << "the card took the focus";
  std::filesystem::create_directories(MARVOKEL_ARTIFACTS_DIR);
  runProgram({"import", "-window", "root", MARVOKEL_ARTIFACTS_DIR "/capture-card-over-full-screen.png"});

  // A click reaches the card, and then it has the keyboard (Tab walks its controls).
  const QPoint centre = stacking.rect(card).center();
  ASSERT_EQ(runXdotool({"mousemove", "--sync", std::to_string(centre.x()), std::to_string(centre.y()), "click", "1"}).code,
            0);
  EXPECT_TRUE(wait_until([&] { return stacking.input_focus() == card; }, 5s)) << app.stop();
  app.stop();
}

// The app's own shown windows, frontmost first.
std::vector<platform::WindowInfo> app_windows(pid_t app) {
  std::vector<platform::WindowInfo> out;
  for (auto& w : platform::listWindows())
    if (w.ownerPid == app && w.onScreen() && w.ordinary() && w.bounds.width > 100) out.push_back(std::move(w));
  return out;
}

// A launch that brings one of the app's windows forward (here a movie that
// is open already) leaves that window in front with the focus, and the
// app's other windows in the order the user left them.
TEST(AppEndToEnd, ASecondLaunchBringsTheWindowItAsksForToTheFront) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs the test desktop's X display (scripts/test)";
  AppFolders folders;
  const auto movie = folders.tree / "clip.mp4";
  ASSERT_EQ(runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "1",
                        "-pix_fmt", "yuv420p", movie.string()})
                .code,
            0);
  FakeDaemon fake("ready\nserve\n");
  const auto environment = environment_with(folders.environment(FakeDaemon::program().string()));
  // A first start: onboarding opens.
  Program app({app_program()}, environment);
  const auto titled_width = [&](int width) -> std::optional<platform::WindowInfo> {
    for (const auto& w : app_windows(app.pid()))
      if (w.title == "Marvokel" && w.bounds.width == width) return w;
    return std::nullopt;
  };
  const auto editor = [&]() -> std::optional<platform::WindowInfo> {
    for (const auto& w : app_windows(app.pid()))
      if (w.title != "Marvokel") return w;
    return std::nullopt;
  };
  ASSERT_TRUE(wait_until([&] { return titled_width(500).has_value(); })) << app.stop();
  const auto launch = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), app_program());
    Program second(std::move(arguments), environment);
    return second.wait_exit().has_value();
  };
  ASSERT_TRUE(launch({"--intent", "open-settings"}));
  ASSERT_TRUE(wait_until([&] { return titled_width(880).has_value(); })) << app.stop();
  ASSERT_TRUE(launch({movie.string()}));
  ASSERT_TRUE(wait_until([&] { return editor().has_value(); })) << app.stop();
  // The user brings onboarding forward.
  const auto onboarding = titled_width(500);
  ASSERT_TRUE(onboarding);
  ASSERT_EQ(runXdotool({"windowactivate", "--sync", std::to_string(onboarding->id)}).code, 0);
  ASSERT_TRUE(wait_until([&] { return app_windows(app.pid()).front().id == onboarding->id; }, 5s)) << app.stop();

  ASSERT_TRUE(launch({movie.string()}));
  XcbWindowTree stacking;
  const auto order = [&] {
    std::vector<int> widths;
    for (const auto& w : app_windows(app.pid())) widths.push_back(w.title == "Marvokel" ? w.bounds.width : 0);
    return widths;
  };
  const std::uint32_t editor_id = editor()->id;
  EXPECT_TRUE(wait_until([&] { return stacking.active_window() == editor_id; }, 5s)) << "the movie's editor has no focus";
  // The editor first, then onboarding (500 wide), then the settings (880 wide).
  EXPECT_TRUE(wait_until([&] { return order() == std::vector<int>{0, 500, 880}; }, 5s))
      << ::testing::PrintToString(order()) << "\n" << app.stop();
  app.stop();
}

}  // namespace
}  // namespace marvokel::test
