// What the built daemon writes holds captures, keystrokes and cursor tracks:
// started under an open umask (000), every file it makes is still its
// user's alone, also a capture over one an earlier version left open; and
// what a daemon that crashed left of them goes at the next start.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "common/os/ScopedUmask.h"
#include "support/DaemonProcess.h"
#include "support/ScopedEnv.h"
#include "support/ScreenRecorderRequests.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;
using namespace std::chrono_literals;

// "name 0644" for every file below `folder` that anyone but its owner may
// use; empty when there is none.
std::string openFiles(const std::filesystem::path& folder) {
  std::string open;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || (info.st_mode & 077) == 0) continue;
    open += entry.path().filename().string() + " " + std::to_string(info.st_mode & 0777) + "\n";
  }
  return open;
}

TEST(FileModesEndToEnd, EverythingTheDaemonWritesIsPrivateUnderAnOpenUmask) {
  ensureApplication();
  TempTree folder;
  std::optional<DaemonProcess> daemon;
  {
    const os::ScopedUmask open(0);
    daemon.emplace();
  }
  daemon->expectReady();
  std::vector<Json> events;

  // A capture an earlier version left open to all, taken again at its path.
  const auto shot = folder / "shot.png";
  std::ofstream(shot) << "\x89PNG an earlier capture";
  std::filesystem::permissions(shot, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  daemon->write(Json{{"id", "shot"},
                     {"module", "screenshot"},
                     {"method", "capture-area"},
                     {"params", {{"path", shot.string()}, {"x", 0}, {"y", 0}, {"width", 64}, {"height", 48}}}}
                    .dump() +
                "\n");
  const Json captured = replyTo(*daemon, "shot", events);
  ASSERT_EQ(captured.value("success", false), true) << captured.dump();

  // A recording with its keystrokes, cursor track and system audio.
  const auto movie = folder / "recording.mov";
  daemon->write(screenRecorderRequest(
      "s", "start", {{"outputPath", movie.string()}, {"frameRate", 30}, {"keyboardEnabled", true}}));
  const Json started = replyTo(*daemon, "s", events);
  ASSERT_EQ(started.value("success", false), true) << started.dump();
  runXdotool({"mousemove", "40", "40", "key", "a"});
  const auto until = std::chrono::steady_clock::now() + 1s;
  for (int asked = 0; std::chrono::steady_clock::now() < until; ++asked) {
    daemon->write(screenRecorderRequest("q" + std::to_string(asked), "status"));
    replyTo(*daemon, "q" + std::to_string(asked), events);
  }
  daemon->write(screenRecorderRequest("t", "stop"));
  const Json stopped = replyTo(*daemon, "t", events);
  ASSERT_EQ(stopped.value("success", false), true) << stopped.dump();
  const Json& result = stopped["result"];
  for (const char* key : {"outputPath", "cursorPath", "keysPath", "systemAudioPath"}) {
    ASSERT_TRUE(result[key].is_string()) << key << " missing: " << result.dump();
    EXPECT_TRUE(std::filesystem::exists(result[key].get<std::string>())) << key;
  }
  EXPECT_TRUE(std::filesystem::exists(shot));

  EXPECT_EQ(openFiles(folder.root()), "");
}

// A daemon that crashed between writing a capture and renaming it into place
// left the temporary beside the target, in the app's private temporary
// folder. The next daemon removes those whose writer is gone before it says
// it is ready; a live writer's, and files not named as ours, stay.
TEST(DaemonLeftovers, TemporariesOfADaemonThatIsGoneAreRemovedAtTheNextStart) {
  TempTree runtime;
  const auto folder = runtime / "marvokel";
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  // A process id that is free again: a child that has ended.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(::getpid());
  const std::vector<std::string> removed = {".shot.png." + dead + ".0.tmp", ".Screenshot 1.png." + dead + ".12.tmp"};
  const std::vector<std::string> kept = {
      ".shot.png." + alive + ".0.tmp",  // its writer runs
      "shot.png",
      "notes." + dead + ".0.tmp",           // not named as ours
      ".shot.png." + dead + ".x.tmp",
      "." + dead + ".0.tmp",
  };
  for (const auto& names : {removed, kept})
    for (const auto& name : names) std::ofstream(folder / name) << "\x89PNG";

  ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.root().string());
  DaemonProcess daemon;
  daemon.expectReady();
  for (const auto& name : removed) EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

}  // namespace
}  // namespace marvokel::test
