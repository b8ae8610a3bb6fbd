#include "common/os/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/TempTree.h"

namespace marvokel::os {
namespace {

namespace fs = std::filesystem;

TEST(FileLock, OneHolderAtATimeAcrossOpenFiles) {
  test::TempTree dir;
  const auto path = dir / "app.lock";
  auto first = try_lock_file(path, 0666);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(*first);

  // flock arbitrates between open files, so a second open in this process is
  // refused just like one in another process.
  auto second = try_lock_file(path, 0666);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_FALSE(*second);

  (*first)->reset();
  auto third = try_lock_file(path, 0666);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third);
}

TEST(FileLock, ALeftOverFileWithAnyContentIsTakenOver) {
  test::TempTree dir;
  const auto path = dir / "app.lock";
  { auto left = try_lock_file(path, 0666); }  // its holder ended
  ASSERT_TRUE(fs::exists(path));
  auto again = try_lock_file(path, 0666);
  ASSERT_TRUE(again);
  EXPECT_TRUE(*again);
}

TEST(FileLock, TheLockIsNotHandedToChildProcesses) {
  test::TempTree dir;
  auto locked = try_lock_file(dir / "app.lock", 0666);
  ASSERT_TRUE(locked && *locked);
  // A child that inherited it would keep the lock after we end.
  EXPECT_NE(::fcntl((*locked)->get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(FileLock, AFileRemovedUnderItsHolderIsNotSharedWithANewOne) {
  test::TempTree dir;
  const auto path = dir / "app.lock";
  auto old_holder = try_lock_file(path, 0666);
  ASSERT_TRUE(old_holder && *old_holder);
  fs::remove(path);
  // The name now names a new file that nobody holds.
  auto fresh = try_lock_file(path, 0666);
  ASSERT_TRUE(fresh && *fresh);
  struct stat a {}, b {};
  ASSERT_EQ(::fstat((*fresh)->get(), &a), 0);
  ASSERT_EQ(::stat(path.c_str(), &b), 0);
  EXPECT_EQ(a.st_ino, b.st_ino);
}

TEST(FileLock, RealFailuresAreErrorsNotRefusals) {
  test::TempTree dir;
  dir.add({"target"});
  fs::create_symlink(dir / "target", dir / "link.lock");
  const fs::path cases[] = {dir / "missing" / "app.lock", dir / "link.lock", dir / "target" / "app.lock"};
  for (const auto& path : cases) {
    auto result = try_lock_file(path, 0666);
    EXPECT_FALSE(result) << path;
  }
}

}  // namespace
}  // namespace marvokel::os
