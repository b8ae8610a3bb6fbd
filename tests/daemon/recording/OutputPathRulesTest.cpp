#include "daemon/recording/OutputPathRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

TEST(OutputPathRules, APathWhoseFolderHoldsNoRecordingIsFree) {
  test::TempTree tree;
  tree.add({"empty/", "movie/recording.mov", "side/mic.m4a", "folder/camera.json/", "link/", "other/notes.txt"});
  std::filesystem::create_symlink(tree / "nowhere", tree / "link/cursor.json");  // dangling: still in the way
  const auto in = [&](const char* relative) { return (tree / relative).string(); };
  struct Case {
    std::string path;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {in("empty/recording.mov"), std::nullopt},
      {in("other/recording.mov"), std::nullopt},  // unrelated files do not matter
      {in("missing/recording.mov"), std::nullopt},  // the app makes the folder; a start fails there by itself
      {in("movie/recording.mov"), "outputPath already holds a recording: " + in("movie/recording.mov") + " exists"},
      {in("side/recording.mov"), "outputPath already holds a recording: " + in("side/mic.m4a") + " exists"},
      {in("folder/recording.mov"), "outputPath already holds a recording: " + in("folder/camera.json") + " exists"},
      {in("link/recording.mov"), "outputPath already holds a recording: " + in("link/cursor.json") + " exists"},
      {in("empty/"), "outputPath must name a file"},
  };
  for (const auto& c : cases) EXPECT_EQ(outputPathProblem(c.path), c.problem) << c.path;
}

}  // namespace
}  // namespace marvokel::daemon
