#include "app/video/files/SafeChildPath.h"

#include <gtest/gtest.h>

#include "support/TempTree.h"

namespace marvokel::video {
namespace {

TEST(SafeChildPath, KeepsBareNamesInsideARealFolder) {
  test::TempTree tree;
  tree.add({"music/", "music/present.mp3", "file.txt"});
  std::filesystem::create_directory_symlink(tree / "music", tree / "linked");
  std::filesystem::create_symlink(tree / "file.txt", tree / "music/link.mp3");
  const auto music = tree / "music";
  struct Case {
    std::filesystem::path directory;
    std::string name;
    bool allowed;
  } cases[] = {
      {music, "song.mp3", true},
      {music, "present.mp3", true},
      {tree / "missing", "song.mp3", true},  // the folder may not exist yet
      {music, "../x", false},
      {music, "a/b", false},
      {music, "song.mp3/", false},
      {music, ".", false},
      {music, "..", false},
      {music, "", false},
      {tree / "linked", "song.mp3", false},  // a link to a folder is not a folder
      {tree / "file.txt", "song.mp3", false},
      {music, "link.mp3", false},  // the child itself is a link
  };
  for (const auto& c : cases) {
    auto child = safe_child_path(c.directory, c.name);
    EXPECT_EQ(child.has_value(), c.allowed) << c.directory << " / " << c.name;
    if (child && c.allowed) {
      EXPECT_EQ(*child, c.directory / c.name);
    }
  }
}

}  // namespace
}  // namespace marvokel::video
