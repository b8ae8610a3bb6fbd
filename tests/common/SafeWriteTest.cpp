#include <sys/acl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/files/SafeWrite.h"
#include "support/TempTree.h"

namespace marvokel::files {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool has_recovery_leftover(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with(".marvokel-save-")) return true;
  return false;
}

ino_t inode_of(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

TEST(SafeWrite, CreatesANewFileWithTheUmaskAppliedAndNoLeftovers) {
  test::TempTree tree;
  mode_t old_mask = ::umask(022);
  auto result = write_screenshot_safely(tree / "shot.png", "new bytes");
  ::umask(old_mask);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_FALSE(result->warning);
  EXPECT_EQ(slurp(tree / "shot.png"), "new bytes");
  EXPECT_EQ(test::file_mode(tree / "shot.png"), 0644u);
  EXPECT_FALSE(has_recovery_leftover(tree.root()));
}

TEST(SafeWrite, OverwritesInPlaceKeepingInodeAndMode) {
  test::TempTree tree;
  put(tree / "shot.png", "an older and longer content");
  ::chmod((tree / "shot.png").c_str(), 0640);
  ino_t before = inode_of(tree / "shot.png");

  auto result = write_screenshot_safely(tree / "shot.png", "short");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(slurp(tree / "shot.png"), "short");
  EXPECT_EQ(inode_of(tree / "shot.png"), before);
  EXPECT_EQ(test::file_mode(tree / "shot.png"), 0640u);
  EXPECT_FALSE(has_recovery_leftover(tree.root()));
}

TEST(SafeWrite, FollowsDanglingLinksUpToThirtyNine) {
  test::TempTree tree;
  fs::create_directory(tree / "real");
  fs::create_symlink(tree / "real" / "target.png", tree / "dangling");
  auto result = write_screenshot_safely(tree / "dangling", "via link");
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(slurp(tree / "real" / "target.png"), "via link");
  EXPECT_TRUE(fs::is_symlink(tree / "dangling"));

  // link0 -> link1 -> ... -> link{n-1} -> end (missing): n links in a row.
  auto chain = [&](const std::string& prefix, int links) {
    for (int i = 0; i < links; ++i) {
      fs::path next = i + 1 < links ? fs::path(prefix + std::to_string(i + 1)) : fs::path(prefix + "end.png");
      fs::create_symlink(next, tree / (prefix + std::to_string(i)));
    }
    return tree / (prefix + "0");
  };
  auto ok = write_screenshot_safely(chain("a", 39), "deep");
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(slurp(tree / "aend.png"), "deep");

  auto too_deep = write_screenshot_safely(chain("b", 40), "deeper");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "screenshot destination has too many symbolic links");
  EXPECT_EQ(too_deep.error().kind, FileErrorKind::invalid_input);
  EXPECT_FALSE(fs::exists(tree / "bend.png"));
}

TEST(SafeWrite, RefusesWhatIsNotARegularFile) {
  test::TempTree tree;
  fs::create_directory(tree / "folder");
  auto result = write_screenshot_safely(tree / "folder", "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "screenshot destination is not a regular file");
  EXPECT_EQ(result.error().kind, FileErrorKind::invalid_input);
  EXPECT_TRUE(fs::is_empty(tree / "folder"));

  auto missing_dir = write_screenshot_safely(tree / "nowhere" / "shot.png", "x");
  ASSERT_FALSE(missing_dir);
  EXPECT_EQ(missing_dir.error().kind, FileErrorKind::not_found);
}

TEST(SafeWrite, OverwriteNeedsAFolderOthersCannotReplaceEntriesIn) {
  test::TempTree tree;
  struct Case {
    mode_t mode;
    bool accepted;
  };
  const Case cases[] = {{0777, false}, {0770, false}, {0755, true}, {01777, true}};
  for (const Case& c : cases) {
    fs::path dir = tree / ("d" + std::to_string(c.mode));
    fs::create_directory(dir);
    put(dir / "shot.png", "old");
    ::chmod(dir.c_str(), c.mode);
    auto result = write_screenshot_safely(dir / "shot.png", "new");
    EXPECT_EQ(bool(result), c.accepted) << std::oct << c.mode;
    if (!c.accepted) {
      EXPECT_EQ(result.error().message, "screenshot directory permits other users to replace recovery files");
      EXPECT_EQ(result.error().kind, FileErrorKind::permission_denied);
      EXPECT_EQ(slurp(dir / "shot.png"), "old");
    }
    EXPECT_FALSE(has_recovery_leftover(dir));
  }
}

TEST(SafeWrite, AnAclGrantingAnotherUserWriteRefusesOverwritesButNotCreation) {
  test::TempTree tree;
  fs::path dir = tree / "shared";
  fs::create_directory(dir);
  put(dir / "shot.png", "old");
  acl_t acl = ::acl_from_text("u::rwx,u:12345:rwx,g::r-x,m::rwx,o::r-x");
  ASSERT_NE(acl, nullptr);
  int set = ::acl_set_file(dir.c_str(), ACL_TYPE_ACCESS, acl);
  ::acl_free(acl);
  if (set != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) GTEST_SKIP() << "no ACL support on the temporary folder";
  ASSERT_EQ(set, 0);
  // The sticky bit gets the folder past the mode check, so only the ACL
  // entry can refuse it.
  ASSERT_EQ(::chmod(dir.c_str(), 01775), 0);

  auto overwrite = write_screenshot_safely(dir / "shot.png", "new");
  ASSERT_FALSE(overwrite);
  EXPECT_EQ(overwrite.error().message, "screenshot directory ACL lets another user replace recovery files");
  EXPECT_EQ(slurp(dir / "shot.png"), "old");

  auto created = write_screenshot_safely(dir / "fresh.png", "new");
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(slurp(dir / "fresh.png"), "new");
}

TEST(SafeWrite, AFailedRewriteRestoresTheOldContent) {
  test::TempTree tree;
  const std::string old_bytes(1000, 'o');
  put(tree / "shot.png", old_bytes);
  // A file size limit between the old and the new length makes the rewrite
  // fail after the truncation, like a full disk would.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

  auto result = write_screenshot_safely(tree / "shot.png", std::string(10000, 'n'));

  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message.find(';'), std::string::npos) << result.error().message;
  EXPECT_EQ(slurp(tree / "shot.png"), old_bytes);
  EXPECT_FALSE(has_recovery_leftover(tree.root()));
}

TEST(SafeWrite, ResolvesARelativePathAgainstTheCurrentFolder) {
  test::TempTree tree;
  fs::path previous = fs::current_path();
  fs::current_path(tree.root());
  auto result = write_screenshot_safely("relative.png", "here");
  fs::current_path(previous);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(slurp(tree / "relative.png"), "here");
}

}  // namespace
}  // namespace marvokel::files
