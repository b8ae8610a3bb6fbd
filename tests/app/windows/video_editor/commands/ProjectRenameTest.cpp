#include "app/windows/video_editor/commands/ProjectRename.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/TempTree.h"

namespace marvokel::video_editor {
namespace {

namespace fs = std::filesystem;

TEST(ProjectRename, SanitizingReplacesForbiddenCharactersAndTrims) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  My: clip?  ", "My- clip-"}, {"///", "---"}, {"a\"b*c<d>e\\f|g", "a-b-c-d-e-f-g"},
      {"tab\tinside", "tab\tinside"}, {"\u00e9t\u00e9", "\u00e9t\u00e9"}, {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_project_name(c.in), c.out) << c.in;
}

class BundleRenameTest : public ::testing::Test {
 protected:
  fs::path make_bundle(const std::string& name) {
    const fs::path bundle = tree.root() / (name + ".marvokel");
    fs::create_directories(bundle);
    std::ofstream(bundle / "recording.mov") << "movie";
    return bundle;
  }
  test::TempTree tree;
};

TEST_F(BundleRenameTest, MovesTheBundleAndKeepsTheRecordingFileName) {
  const fs::path bundle = make_bundle("old");
  auto renamed = rename_bundle(bundle / "recording.mov", "  My: clip?  ");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->old_bundle, bundle);
  EXPECT_EQ(renamed->new_bundle, tree.root() / "My- clip-.marvokel");
  EXPECT_EQ(renamed->new_recording_path, tree.root() / "My- clip-.marvokel" / "recording.mov");
  EXPECT_TRUE(fs::exists(renamed->new_recording_path));
  EXPECT_FALSE(fs::exists(bundle));

  // A recording opened as the bundle folder itself becomes the new folder.
  auto again = rename_bundle(renamed->new_bundle, "///");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->new_recording_path, tree.root() / "---.marvokel");
}

TEST_F(BundleRenameTest, RefusalsLeaveEverythingInPlace) {
  const fs::path bundle = make_bundle("old");
  make_bundle("taken");
  fs::create_directory(tree.root() / "empty.marvokel");  // an empty folder counts as taken too
  const struct {
    fs::path recording;
    const char* name;
    std::string_view error;
  } cases[] = {
      {bundle / "recording.mov", "taken", kProjectNameTaken},
      {bundle / "recording.mov", "empty", kProjectNameTaken},
      {tree.root() / "plain.mov", "new", kNotARecordingProject},
      {fs::path("relative.marvokel"), "new", kProjectHasNoParent},
  };
  for (const auto& c : cases) {
    auto renamed = rename_bundle(c.recording, c.name);
    ASSERT_FALSE(renamed) << c.name;
    EXPECT_EQ(renamed.error(), c.error) << c.name;
  }
  EXPECT_TRUE(fs::exists(bundle / "recording.mov"));
  EXPECT_TRUE(fs::is_empty(tree.root() / "empty.marvokel"));
}

TEST_F(BundleRenameTest, TheSameNameMovesNothing) {
  const fs::path bundle = make_bundle("same");
  auto renamed = rename_bundle(bundle / "recording.mov", " same ");
  ASSERT_TRUE(renamed) << renamed.error();
  EXPECT_EQ(renamed->new_bundle, bundle);
  EXPECT_TRUE(fs::exists(bundle / "recording.mov"));
}

TEST(ProjectRename, ReplaceAllReplacesEveryOccurrence) {
  EXPECT_EQ(replace_all("/a/x.marvokel/bg.png;/a/x.marvokel", "/a/x.marvokel", "/a/y.marvokel"),
            "/a/y.marvokel/bg.png;/a/y.marvokel");
  EXPECT_EQ(replace_all("/elsewhere/bg.png", "/a/x.marvokel", "/a/y.marvokel"), "/elsewhere/bg.png");
}

}  // namespace
}  // namespace marvokel::video_editor
