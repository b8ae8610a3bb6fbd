#include <gtest/gtest.h>

#include "app/update/UpdateStatus.h"

namespace marvokel::update {
namespace {

using K = UpdateStatus::Kind;

UpdateStatus downloading(float progress) {
  UpdateStatus status = UpdateStatus::of(K::Downloading);
  status.version = "1.0.8";
  status.progress = progress;
  return status;
}

TEST(UpdateTraySummary, FollowsTheStatus) {
  UpdateStatus available = UpdateStatus::of(K::Available);
  available.version = "1.0.8";
  EXPECT_EQ(tray_summary(available), (TraySummary{TraySummary::Kind::Available, "1.0.8", 0}));
  EXPECT_EQ(tray_summary(downloading(0.424f))->percent, 42);
  EXPECT_EQ(tray_summary(downloading(1.7f))->percent, 100);
  EXPECT_EQ(tray_summary(downloading(-0.2f))->percent, 0);
  for (K kind : {K::Idle, K::Checking, K::UpToDate, K::Failed, K::Unavailable})
    EXPECT_EQ(tray_summary(UpdateStatus::of(kind)), std::nullopt);
}

TEST(UpdateTraySummary, ADownloadMovesTheTrayInStepsOfTenPercent) {
  std::optional<TraySummary> shown = TraySummary{TraySummary::Kind::Available, "1.0.8", 0};
  std::vector<int> changes;
  for (int percent = 0; percent <= 100; ++percent) {
    const auto next = tray_summary(downloading(float(percent) / 100.0f));
    if (tray_summary_changed(shown, next)) {
      changes.push_back(percent);
      shown = next;
    }
  }
  EXPECT_EQ(changes, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
  EXPECT_TRUE(tray_summary_changed(shown, TraySummary{TraySummary::Kind::Ready, "1.0.8", 0}));
  EXPECT_FALSE(tray_summary_changed(std::nullopt, std::nullopt));
  EXPECT_FALSE(tray_summary_changed(TraySummary{TraySummary::Kind::Ready, "2", 0}, TraySummary{TraySummary::Kind::Ready, "2", 0}));
  EXPECT_TRUE(tray_summary_changed(TraySummary{TraySummary::Kind::Ready, "2", 0}, TraySummary{TraySummary::Kind::Ready, "3", 0}));
}

TEST(UpdateCheckGate, OnlyRestingStatusesLetACheckStart) {
  const std::vector<std::pair<K, bool>> cases = {{K::Idle, true},         {K::UpToDate, true}, {K::Available, true},
                                                 {K::Failed, true},       {K::Checking, false}, {K::Downloading, false},
                                                 {K::Ready, false},       {K::Unavailable, false}};
  for (const auto& [kind, allowed] : cases) EXPECT_EQ(check_allowed(UpdateStatus::of(kind)), allowed) << int(kind);
}

}  // namespace
}  // namespace marvokel::update
