// Files kept by their content in a private folder: one file per content,
// written once, only this user's, never through a link.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iterator>
#include <string>

#include "common/files/ContentFile.h"
#include "support/TempTree.h"

namespace marvokel::files {
namespace {

namespace fs = std::filesystem;
using marvokel::test::TempTree;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

ino_t inode_of(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(ContentFile, EachContentIsWrittenOnceAndFoundAgain) {
  TempTree tree;
  const fs::path folder = tree / "config" / "kept";  // its parent is made too
  const std::string picture = "\x89PNG first picture", other = "\xff\xd8\xff second picture";
  auto kept = keep_content_file(folder, bytes_of(picture), ".png");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->parent_path(), folder);
  // SHA-256 of the content, then the extension.
  EXPECT_EQ(kept->filename().string().size(), 64u + 4u);
  EXPECT_TRUE(kept->filename().string().ends_with(".png"));
  EXPECT_EQ(marvokel::test::read_or_fail(*kept), picture);
  EXPECT_EQ(marvokel::test::file_mode(*kept), 0600u);
  EXPECT_EQ(marvokel::test::file_mode(folder), 0700u);

  const ino_t written = inode_of(*kept);
  auto again = keep_content_file(folder, bytes_of(picture), ".png");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *kept);
  EXPECT_EQ(inode_of(*again), written) << "the same content is not written again";

  auto second = keep_content_file(folder, bytes_of(other), ".jpg");
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(*second, *kept);
  EXPECT_EQ(marvokel::test::read_or_fail(*second), other);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST(ContentFile, AFolderOthersCanEnterOrALinkIsRefused) {
  TempTree tree;
  const std::string picture = "\x89PNG picture";
  const fs::path open_folder = tree / "open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_FALSE(keep_content_file(open_folder, bytes_of(picture), ".png"));
  EXPECT_TRUE(fs::is_empty(open_folder));

  fs::create_directory(tree / "elsewhere");
  fs::create_directory_symlink(tree / "elsewhere", tree / "linked");
  EXPECT_FALSE(keep_content_file(tree / "linked", bytes_of(picture), ".png"));
  EXPECT_TRUE(fs::is_empty(tree / "elsewhere"));

  // The content's name taken by a link: refused, its target untouched.
  const fs::path folder = tree / "kept";
  auto kept = keep_content_file(folder, bytes_of(picture), ".png");
  ASSERT_TRUE(kept) << kept.error();
  fs::remove(*kept);
  tree.add({"victim"});
  fs::create_symlink(tree / "victim", *kept);
  EXPECT_FALSE(keep_content_file(folder, bytes_of(picture), ".png"));
  EXPECT_EQ(marvokel::test::read_or_fail(tree / "victim"), "#!/bin/sh\n");
}

}  // namespace
}  // namespace marvokel::files
