// What the built daemon writes holds captures, keystrokes and cursor tracks:
// started under an open umask (000), every file it makes is still its
// user's alone.
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "common/json/Json.h"
#include "support/DaemonProcess.h"
#include "support/ScreenRecorderRequests.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;
using namespace std::chrono_literals;

// The umask a child started meanwhile inherits.
class OpenUmask {
 public:
  OpenUmask() : old_(::umask(0)) {}
  ~OpenUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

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
    OpenUmask open;
    daemon.emplace();
  }
  daemon->expectReady();
  std::vector<Json> events;

  const auto shot = folder / "shot.png";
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

}  // namespace
}  // namespace marvokel::test
