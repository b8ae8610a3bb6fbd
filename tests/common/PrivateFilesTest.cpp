// What an earlier version left open to others in the app's own folders is
// closed; what a link there names is not ours to change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/os/PrivateFiles.h"
#include "support/TempTree.h"

namespace marvokel::os {
namespace {

namespace fs = std::filesystem;
using marvokel::test::file_mode;

TEST(PrivateFiles, ATreeLeftOpenIsClosedButNotWhatItsLinksName) {
  marvokel::test::TempTree tree;
  const fs::path config = tree / "config";
  tree.add({"config/history.json", "config/window-state.json", "config/thumbnails/a.srgb.jpg",
            "config/desktop-wallpapers/b.png", "outside/dotfile.json", "outside/folder/"});
  for (const fs::path& open : {config, config / "thumbnails", config / "desktop-wallpapers", tree / "outside/folder"})
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  for (const fs::path& open : {config / "history.json", config / "window-state.json",
                               config / "thumbnails/a.srgb.jpg", config / "desktop-wallpapers/b.png",
                               tree / "outside/dotfile.json"})
    fs::permissions(open, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  fs::create_symlink(tree / "outside/dotfile.json", config / "config.json");
  fs::create_directory_symlink(tree / "outside/folder", config / "linked");

  EXPECT_TRUE(make_private_tree(config));
  for (const fs::path& folder : {config, config / "thumbnails", config / "desktop-wallpapers"})
    EXPECT_EQ(file_mode(folder), 0700u) << folder;
  for (const char* file : {"history.json", "window-state.json", "thumbnails/a.srgb.jpg", "desktop-wallpapers/b.png"})
    EXPECT_EQ(file_mode(config / file), 0600u) << file;
  EXPECT_EQ(file_mode(tree / "outside/dotfile.json"), 0644u);
  EXPECT_EQ(file_mode(tree / "outside/folder"), 0755u);
  EXPECT_TRUE(make_private_tree(tree / "missing"));
}

}  // namespace
}  // namespace marvokel::os
