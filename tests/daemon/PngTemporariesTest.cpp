#include "daemon/capture/PngTemporaries.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

void touch(const std::filesystem::path& path) { std::ofstream(path) << "png"; }

// A process id that no longer runs: a child that has exited and been reaped.
pid_t gone_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The cleanup must know the names the writer makes: ours stay while we run,
// the same name from an ended daemon goes, other names stay.
TEST(PngTemporaries, TheCleanupKnowsTheWritersNames) {
  test::TempTree temp;
  const auto ours = pngTemporaryPath(temp / "shot.png");
  touch(ours);
  std::string theirs = ours.filename().string();
  const std::string own_pid = "." + std::to_string(::getpid()) + ".";
  const auto at = theirs.rfind(own_pid);
  ASSERT_NE(at, std::string::npos) << theirs;
  theirs.replace(at, own_pid.size(), "." + std::to_string(gone_pid()) + ".");
  touch(temp / theirs);
  touch(temp / "shot.png");
  touch(temp / ".shot.png.tmp");

  removeLeftoverPngTemporaries(temp.root());
  EXPECT_TRUE(std::filesystem::exists(ours));
  EXPECT_FALSE(std::filesystem::exists(temp / theirs));
  EXPECT_TRUE(std::filesystem::exists(temp / "shot.png"));
  EXPECT_TRUE(std::filesystem::exists(temp / ".shot.png.tmp"));
}

}  // namespace
}  // namespace marvokel::daemon
