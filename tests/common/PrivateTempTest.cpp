// The private temporary folder: the runtime folder's "marvokel" when it is
// this user's alone, refused when it is open to others or a link; a folder
// of its own otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/files/PrivateTemp.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::files {
namespace {

namespace fs = std::filesystem;
using marvokel::test::ScopedEnv;
using marvokel::test::TempTree;

TEST(PrivateTemp, TheRuntimeFolderIsUsedOnlyWhenPrivate) {
  TempTree tree;
  ScopedEnv runtime("XDG_RUNTIME_DIR", tree.root().string());
  auto folder = private_temp_dir();
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, tree / "marvokel");
  EXPECT_EQ(marvokel::test::file_mode(*folder), 0700u);

  fs::permissions(*folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  EXPECT_FALSE(private_temp_dir());
  fs::remove(*folder);
  fs::create_directory_symlink(tree / "elsewhere", *folder);
  EXPECT_FALSE(private_temp_dir());
}

TEST(PrivateTemp, WithoutARuntimeFolderOneFreshFolderServesTheProcess) {
  TempTree tree;
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv temporary("TMPDIR", tree.root().string());
  auto first = private_temp_dir();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(marvokel::test::file_mode(*first), 0700u);
  EXPECT_EQ(first->parent_path(), tree.root());
  EXPECT_TRUE(first->filename().string().starts_with("marvokel-"));
  EXPECT_EQ(private_temp_dir(), first);
}

}  // namespace
}  // namespace marvokel::files
