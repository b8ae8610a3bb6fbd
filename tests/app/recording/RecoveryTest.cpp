// Which bundles in the recordings folder a launch takes for recordings an
// earlier run left without their hand-over.
#include "app/recording/Recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <vector>

#include "common/files/FileIo.h"
#include "support/TempTree.h"

namespace marvokel::recording {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(LeftBundles, OnlyAMovieWithoutProjectThatStoppedChangingIsLeft) {
  test::TempTree tree;
  const auto now = fs::file_time_type::clock::now();
  const auto write = [&](const fs::path& file, const std::string& bytes, fs::file_time_type changed) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(files::write_new_file(file, bytes));
    fs::last_write_time(file, changed);
  };
  write(tree / "Killed.marvokel/recording.mov", "movie", now - 1h);
  write(tree / "Killed.marvokel/cursor.json", "{", now - 1h);
  write(tree / "Handed over.marvokel/recording.mov", "movie", now - 1h);
  write(tree / "Handed over.marvokel/state.json", "{}", now - 1h);
  write(tree / "Failed start.marvokel/recording.mov", "", now - 1h);
  write(tree / "Finishing.marvokel/recording.mov", "movie", now - 1h);
  write(tree / "Finishing.marvokel/system.m4a", "sound", now - 1s);  // its recorder still writes
  write(tree / "notes.txt", "not a bundle", now - 1h);
  fs::create_directories(tree / "Empty.marvokel");
  fs::create_directory_symlink(tree / "Killed.marvokel", tree / "Link.marvokel");

  std::map<std::string, BundleLook> looks;
  for (const auto& [bundle, look] : look_at_bundles(tree.root())) looks[bundle.filename().string()] = look;
  ASSERT_EQ(looks.size(), 5u) << "bundle folders only, no links to them";
  const auto system_now = std::chrono::system_clock::now();
  struct Case {
    const char* bundle;
    bool movie, state, left_now, left_later;
  };
  const Case cases[] = {
      {"Killed.marvokel", true, false, true, true},
      {"Handed over.marvokel", true, true, false, false},
      {"Failed start.marvokel", false, false, false, false},
      {"Finishing.marvokel", true, false, false, true},
      {"Empty.marvokel", false, false, false, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(looks.contains(c.bundle)) << c.bundle;
    const BundleLook& look = looks[c.bundle];
    EXPECT_EQ(look.has_movie, c.movie) << c.bundle;
    EXPECT_EQ(look.has_state, c.state) << c.bundle;
    EXPECT_EQ(is_left_bundle(look, system_now), c.left_now) << c.bundle;
    EXPECT_EQ(is_left_bundle(look, system_now + kLeftBundleSettleTime), c.left_later) << c.bundle;
  }
}

// A recording of this run that has written nothing for a while (paused, or
// stopped and waiting for its project) is no recording an earlier run left.
TEST(LeftBundles, ALookPassesByTheBundlesThisRunRecordsOrHandsOver) {
  test::TempTree tree;
  const auto long_ago = fs::file_time_type::clock::now() - 1h;
  for (const char* name : {"Killed.marvokel", "Paused.marvokel", "Handing over.marvokel"}) {
    fs::create_directories(tree / name);
    ASSERT_TRUE(files::write_new_file(tree / name / "recording.mov", "movie"));
    fs::last_write_time(tree / name / "recording.mov", long_ago);
  }
  const auto looks = look_at_bundles(tree.root());
  const auto now = std::chrono::system_clock::now();
  struct Case {
    const char* name;
    std::vector<fs::path> in_hand;
    std::vector<fs::path> left;
  };
  const Case cases[] = {
      {"nothing in hand", {}, {tree / "Handing over.marvokel", tree / "Killed.marvokel", tree / "Paused.marvokel"}},
      {"in hand", {tree / "Paused.marvokel", tree / "Handing over.marvokel"}, {tree / "Killed.marvokel"}},
      // The panel's folder as another spelling of the same place.
      {"in hand by another path", {tree / "." / "Paused.marvokel"}, {tree / "Handing over.marvokel", tree / "Killed.marvokel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LeftChoice choice = choose_left_bundles(looks, c.in_hand, now);
    EXPECT_EQ(choice.left, c.left);
    EXPECT_FALSE(choice.still_changing) << "a bundle in hand keeps no look going";
  }
}

}  // namespace
}  // namespace marvokel::recording
