#include "common/files/FileIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::files {
namespace {

namespace fs = std::filesystem;

TEST(FileIo, ReadFileTellsAMissingFileFromAnUnreadableOne) {
  marvokel::test::TempTree dir;
  const auto file = dir.root() / "a.txt";
  ASSERT_TRUE(write_new_file(file, "abc"));
  auto bytes = read_file(file);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, "abc");

  auto missing = read_file(dir.root() / "none");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(is_missing_file_error(missing.error()));

  auto under_file = read_file(file / "x");  // a regular file on the way
  ASSERT_FALSE(under_file);
  EXPECT_TRUE(is_missing_file_error(under_file.error()));

  auto directory = read_file(dir.root());
  ASSERT_FALSE(directory);
  EXPECT_FALSE(is_missing_file_error(directory.error()));
}

TEST(FileIo, AtomicWriteReplacesTheTargetKeepingItsModeAndLeavesNoTemporary) {
  marvokel::test::TempTree dir;
  const auto target = dir.root() / "c.json";
  const auto temp = dir.root() / "c.json.tmp";
  ASSERT_TRUE(write_new_file(target, "old", 0640));
  // A stale temporary from an earlier crash, and a link planted in its place
  // must not redirect the write.
  const auto victim = dir.root() / "victim";
  ASSERT_TRUE(write_new_file(victim, "keep"));
  fs::create_symlink(victim, temp);

  ASSERT_TRUE(write_file_atomically(target, "new content", temp, 0600));
  EXPECT_EQ(*read_file(target), "new content");
  EXPECT_EQ(marvokel::test::file_mode(target), 0640u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
  EXPECT_EQ(*read_file(victim), "keep");

  // A new file takes the mode asked for, whatever the umask allows.
  const auto fresh = dir.root() / "fresh.json";
  ASSERT_TRUE(write_file_atomically(fresh, "x", dir.root() / "fresh.json.tmp", 0600));
  EXPECT_EQ(marvokel::test::file_mode(fresh), 0600u);
}

// A file of the app's own is 0600 once replaced, whatever an earlier version
// left; through a link, the file it names is the user's and keeps its mode.
TEST(FileIo, PrivateAtomicWriteLeavesNoFileOfOursOpenToOthers) {
  marvokel::test::TempTree dir;
  for (const mode_t left : {0644u, 0666u, 0640u, 0600u, 0400u}) {
    SCOPED_TRACE(left);
    const auto target = dir.root() / "history.json";
    fs::remove(target);
    ASSERT_TRUE(write_new_file(target, "old", left));
    ASSERT_TRUE(write_private_file_atomically(target, "new", dir.root() / ".history.json.tmp"));
    EXPECT_EQ(*read_file(target), "new");
    EXPECT_EQ(marvokel::test::file_mode(target), 0600u);
  }
  const auto fresh = dir.root() / "fresh.json";
  ASSERT_TRUE(write_private_file_atomically(fresh, "x", dir.root() / ".fresh.json.tmp"));
  EXPECT_EQ(marvokel::test::file_mode(fresh), 0600u);

  fs::create_directories(dir.root() / "dotfiles");
  const auto real = dir.root() / "dotfiles" / "config.json";
  ASSERT_TRUE(write_new_file(real, "old", 0644));
  fs::create_symlink(real, dir.root() / "config.json");
  ASSERT_TRUE(write_private_file_atomically(dir.root() / "config.json", "new", dir.root() / "config.json.tmp"));
  EXPECT_TRUE(fs::is_symlink(dir.root() / "config.json"));
  EXPECT_EQ(*read_file(real), "new");
  EXPECT_EQ(marvokel::test::file_mode(real), 0644u);
}

TEST(FileIo, AtomicWriteThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
  marvokel::test::TempTree dir;
  fs::create_directories(dir.root() / "dotfiles");
  fs::create_directories(dir.root() / "conf");
  const auto real = dir.root() / "dotfiles" / "config.json";
  ASSERT_TRUE(write_new_file(real, "old", 0644));
  const auto link = dir.root() / "conf" / "config.json";
  fs::create_symlink("../dotfiles/config.json", link);

  ASSERT_TRUE(write_file_atomically(link, "new", dir.root() / "conf" / "config.json.tmp", 0600));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../dotfiles/config.json");
  EXPECT_EQ(*read_file(real), "new");
  EXPECT_EQ(marvokel::test::file_mode(real), 0644u);
  EXPECT_FALSE(fs::exists(dir.root() / "dotfiles" / "config.json.tmp"));
  EXPECT_FALSE(fs::exists(dir.root() / "conf" / "config.json.tmp"));

  // A dangling link: the file is created where it points, the link kept.
  const auto dangling = dir.root() / "conf" / "other.json";
  fs::create_symlink("../dotfiles/other.json", dangling);
  ASSERT_TRUE(write_file_atomically(dangling, "made", dir.root() / "conf" / "other.json.tmp", 0600));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(*read_file(dir.root() / "dotfiles" / "other.json"), "made");
}

TEST(FileIo, FailedAtomicWriteLeavesTheTargetUntouched) {
  marvokel::test::TempTree dir;
  const auto target = dir.root() / "c.json";
  ASSERT_TRUE(write_new_file(target, "old"));
  // A directory where the temporary file goes cannot be cleared away.
  const auto temp = dir.root() / "c.json.tmp";
  fs::create_directory(temp);
  ASSERT_FALSE(write_file_atomically(target, "new", temp));
  EXPECT_EQ(*read_file(target), "old");

  // A target in a missing folder: nothing is created.
  const auto nowhere = dir.root() / "missing" / "c.json";
  ASSERT_FALSE(write_file_atomically(nowhere, "new", dir.root() / "missing" / "c.json.tmp"));
  EXPECT_FALSE(fs::exists(dir.root() / "missing"));
}

TEST(FileIo, WriteNewFileNeverReplacesOrFollowsWhatIsThere) {
  marvokel::test::TempTree dir;
  const auto file = dir.root() / "n";
  ASSERT_TRUE(write_new_file(file, "first", 0600));
  EXPECT_EQ(marvokel::test::file_mode(file), 0600u);
  auto again = write_new_file(file, "second");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), std::errc::file_exists);
  EXPECT_EQ(*read_file(file), "first");

  const auto link = dir.root() / "l";
  fs::create_symlink(dir.root() / "target", link);
  EXPECT_FALSE(write_new_file(link, "x"));
  EXPECT_FALSE(fs::exists(dir.root() / "target"));
}

TEST(FileIo, RenameNoReplaceMovesAFolderButNeverReplacesWhatIsThere) {
  marvokel::test::TempTree dir;
  const auto from = dir.root() / "a.marvokel";
  fs::create_directory(from);
  ASSERT_TRUE(write_new_file(from / "state.json", "{}"));

  const auto empty = dir.root() / "empty.marvokel";  // plain rename would replace an empty folder
  fs::create_directory(empty);
  auto refused = rename_no_replace(from, empty);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::errc::file_exists);
  const auto link = dir.root() / "link";
  fs::create_symlink(dir.root() / "nowhere", link);
  EXPECT_FALSE(rename_no_replace(from, link));
  EXPECT_TRUE(fs::exists(from / "state.json"));

  ASSERT_TRUE(rename_no_replace(from, dir.root() / "b.marvokel"));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_TRUE(fs::exists(dir.root() / "b.marvokel" / "state.json"));
}

}  // namespace
}  // namespace marvokel::files
