#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/windows/history/HistoryView.h"

namespace marvokel::history_window {
namespace {

using history_store::ClearAllOutcome;
using history_store::HistoryDeleteOutcome;
using history_store::HistoryItemKind;

HistoryItem entry(std::string id, HistoryItemKind kind) {
  HistoryItem item;
  item.id = std::move(id);
  item.kind = kind;
  item.original_path = "/captures/" + item.id;
  return item;
}

std::vector<std::string> ids(const std::vector<HistoryItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id);
  return out;
}

TEST(HistoryView, RelativeTimes) {
  const std::int64_t now = 1'000'000'000'000;
  const std::pair<std::int64_t, const char*> cases[] = {
      {-5'000, "Just now"},  // in the future
      {0, "Just now"},
      {59'999, "Just now"},
      {90'000, "1 minute ago"},
      {120'000, "2 minutes ago"},
      {3'599'999, "59 minutes ago"},
      {3'600'000, "1 hour ago"},
      {7'200'000, "2 hours ago"},
      {86'400'000, "1 day ago"},
      {172'800'000, "2 days ago"},
      {10 * 86'400'000LL, "10 days ago"},
  };
  for (const auto& [age, text] : cases) EXPECT_EQ(relative_time(now - age, now), text) << age;
}

TEST(HistoryView, GridColumnsAndThumbnailSizes) {
  const auto wide = grid_columns(400, 1);
  EXPECT_EQ(wide.count, 2);
  EXPECT_DOUBLE_EQ(wide.width, 182);
  EXPECT_EQ(grid_columns(156, 1).count, 2);
  EXPECT_EQ(grid_columns(155, 1).count, 1);
  EXPECT_DOUBLE_EQ(grid_columns(155, 1).width, 131);
  EXPECT_DOUBLE_EQ(card_width(grid_columns(155, 1), 155, 1), 123);
  // At scale 2 an odd device pixel left over stays unused.
  EXPECT_EQ(grid_columns(400.5, 2).count, 2);
  EXPECT_DOUBLE_EQ(grid_columns(400.5, 2).width, 182);

  struct Case {
    double viewport, width;
    bool compact;
  };
  const Case rows[] = {{400, 80, false}, {320, 80, false}, {300, 80, false}, {250, 80, false},
                       {220, 78, false}, {199, 57, false}, {197, 80, true},  {150, 80, true},  {60, 20, true}};
  for (const Case& c : rows) {
    auto thumb = row_thumbnail(c.viewport);
    EXPECT_DOUBLE_EQ(thumb.width, c.width) << c.viewport;
    EXPECT_DOUBLE_EQ(thumb.height, c.width * 48 / 80) << c.viewport;
    EXPECT_EQ(thumb.compact, c.compact) << c.viewport;
  }
}

TEST(HistoryView, FilterSortAndSelectionMoves) {
  const std::vector<HistoryItem> items = {entry("a", HistoryItemKind::Screenshot), entry("b", HistoryItemKind::Video),
                                          entry("c", HistoryItemKind::Screenshot)};
  EXPECT_THAT(ids(visible_items(items, HistoryFilter::All, false)), ::testing::ElementsAre("a", "b", "c"));
  EXPECT_THAT(ids(visible_items(items, HistoryFilter::All, true)), ::testing::ElementsAre("c", "b", "a"));
  EXPECT_THAT(ids(visible_items(items, HistoryFilter::Screenshots, true)), ::testing::ElementsAre("c", "a"));
  EXPECT_THAT(ids(visible_items(items, HistoryFilter::Videos, false)), ::testing::ElementsAre("b"));
  EXPECT_EQ(filter_from_name("video"), HistoryFilter::Videos);
  EXPECT_EQ(filter_from_name("screenshot"), HistoryFilter::Screenshots);
  EXPECT_EQ(filter_from_name("videos"), HistoryFilter::All);

  EXPECT_EQ(moved_selection(0, 2, 5), 2u);
  EXPECT_EQ(moved_selection(4, 2, 5), 4u);
  EXPECT_EQ(moved_selection(1, -2, 5), 0u);
  EXPECT_EQ(moved_selection(0, 1, 0), std::nullopt);
}

TEST(HistoryView, PlacementBelowTheAnchorOrCentred) {
  const std::vector<QRect> displays = {QRect(0, 0, 1000, 800), QRect(1000, 0, 600, 300)};
  // Below the tray icon, centred on it.
  EXPECT_EQ(placement(displays, QRectF(490, 0, 20, 20)), QRect(300, 28, 400, 500));
  // Kept 8 px from the right edge.
  EXPECT_EQ(placement(displays, QRectF(980, 0, 20, 20)), QRect(592, 28, 400, 500));
  // On the second display, shrunk to its height.
  EXPECT_EQ(placement(displays, QRectF(1300, 0, 20, 20)), QRect(1110, 0, 400, 300));
  EXPECT_EQ(placement(displays, std::nullopt), QRect(300, 150, 400, 500));
  EXPECT_EQ(placement({}, std::nullopt), std::nullopt);
}

TEST(HistoryView, DeleteAndClearToasts) {
  using Kind = HistoryDeleteOutcome::Kind;
  // A plain removal says nothing; warnings and failures are told.
  EXPECT_EQ(delete_toast({Kind::Removed, {}, {}}), std::nullopt);
  EXPECT_EQ(delete_toast({Kind::RemovedWithRecoveryCopy, "/c/.marvokel-save-1-2", {}}),
            (Toast{"History recovery copy remains", "Could not remove the saved recovery copy at /c/.marvokel-save-1-2"}));
  EXPECT_EQ(delete_toast({Kind::PersistFailed, {}, "disk full"}),
            (Toast{"History update failed",
                   "The capture was deleted. Its history entry may return after restart. disk full"}));
  for (Kind kind : {Kind::CleanupFailed, Kind::LoadFailed, Kind::NotFound})
    EXPECT_EQ(delete_toast({kind, {}, {}}), (Toast{"Delete failed", "The capture could not be deleted"}));

  EXPECT_THAT(clear_toasts(std::unexpected(std::string("bad json"))),
              ::testing::ElementsAre(Toast{"Clear history failed",
                                           "History could not be read. No captures were deleted. bad json"}));
  ClearAllOutcome clean;
  clean.written = true;
  EXPECT_TRUE(clear_toasts(clean).empty());
  ClearAllOutcome partial;
  partial.written = true;
  partial.retained_count = 2;
  partial.recovery_path = "/r";
  EXPECT_THAT(clear_toasts(partial),
              ::testing::ElementsAre(Toast{"Clear history incomplete", "2 capture(s) could not be deleted. "},
                                     Toast{"History recovery copy remains",
                                           "Could not remove the saved recovery copy at /r"}));
  ClearAllOutcome unwritten;
  unwritten.persist_error = "read-only";
  EXPECT_THAT(clear_toasts(unwritten),
              ::testing::ElementsAre(Toast{"History update failed",
                                           "Deleted captures may return in history after restart: read-only."}));
  unwritten.retained_count = 1;
  EXPECT_EQ(clear_toasts(unwritten).at(0).second,
            "1 capture(s) could not be deleted. Deleted captures may return in history after restart: read-only.");
}

}  // namespace
}  // namespace marvokel::history_window
