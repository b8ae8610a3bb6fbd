#include "app/history_store/PathUpdate.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/history_store/HistoryFile.h"
#include "app/history_store/ItemFiles.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::history_store {
namespace {

namespace fs = std::filesystem;

HistoryItem video_entry(std::string id, std::string path) {
  HistoryItem item;
  item.id = std::move(id);
  item.timestamp = 1;
  item.original_path = std::move(path);
  item.kind = HistoryItemKind::Video;
  return item;
}

TEST(HistoryPathUpdate, TheFirstMatchingEntryTakesTheNewPath) {
  test::TempTree tree;
  const fs::path file = history_file(tree.root());
  ASSERT_TRUE(write_items(file, {video_entry("a", "/r/a.marvokel"), video_entry("b", "/r/old.marvokel/recording.mov"),
                                 video_entry("c", "/r/old.marvokel/recording.mov")}));
  auto outcome = update_entry_path(tree.root(), "/r/old.marvokel/recording.mov", "/r/new.marvokel/recording.mov");
  EXPECT_EQ(outcome.kind, PathUpdateOutcome::Kind::Updated);
  auto items = read_items(file);
  ASSERT_TRUE(items);
  EXPECT_EQ((*items)[0].original_path, "/r/a.marvokel");
  EXPECT_EQ((*items)[1].original_path, "/r/new.marvokel/recording.mov");
  EXPECT_EQ((*items)[2].original_path, "/r/old.marvokel/recording.mov");

  EXPECT_EQ(update_entry_path(tree.root(), "/r/none", "/r/x").kind, PathUpdateOutcome::Kind::Untouched);
}

TEST(HistoryPathUpdate, AnUnreadableHistoryIsReportedAndLeftAlone) {
  test::AllowLoggedErrors expected_errors;
  test::TempTree tree;
  const fs::path file = history_file(tree.root());
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "not json";
  test::StderrCapture err;
  auto outcome = update_entry_path(tree.root(), "/a", "/b");
  EXPECT_EQ(outcome.kind, PathUpdateOutcome::Kind::Failed);
  EXPECT_FALSE(outcome.detail.empty());
  EXPECT_THAT(err.text(), ::testing::HasSubstr("[history] failed to load before updating path: "));
}

TEST(HistoryPathUpdate, ThumbnailsFollowThePath) {
  test::TempTree tree;
  const fs::path old_thumb = plain_thumbnail_path(tree.root(), "/r/old.marvokel");
  fs::create_directories(old_thumb.parent_path());
  std::ofstream(old_thumb) << "jpeg";
  move_thumbnails(tree.root(), "/r/old.marvokel", "/r/new.marvokel");
  EXPECT_FALSE(fs::exists(old_thumb));
  EXPECT_TRUE(fs::exists(plain_thumbnail_path(tree.root(), "/r/new.marvokel")));
  move_thumbnails(tree.root(), "/r/missing", "/r/elsewhere");  // nothing to move: no error
}

}  // namespace
}  // namespace marvokel::history_store
