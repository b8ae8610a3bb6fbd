#include "app/windows/video_editor/commands/ExportState.h"

#include <gtest/gtest.h>

namespace marvokel::video_editor {
namespace {

using namespace std::chrono_literals;

TEST(ExportState, BeginArmsAFreshExportOnlyOnce) {
  ExportState s;
  s.message = "old failure";
  s.completed_at = SteadyTime{};
  const SteadyTime t0 = SteadyTime{} + 5s;
  ASSERT_TRUE(begin_export(s, t0));
  EXPECT_TRUE(s.exporting);
  EXPECT_FALSE(s.message);
  EXPECT_FALSE(s.completed_at);
  ASSERT_TRUE(s.progress_cell);
  ASSERT_TRUE(s.cancel_flag);
  EXPECT_EQ(s.started_at, t0);
  const ProgressCell first = s.progress_cell;
  EXPECT_FALSE(begin_export(s, t0 + 1s));
  EXPECT_EQ(s.progress_cell, first);
}

TEST(ExportState, TicksReadTheCellEstimateAndStopForStaleCellsAndCancel) {
  ExportState s;
  const SteadyTime t0{};
  begin_export(s, t0);
  const ProgressCell cell = s.progress_cell;
  cell->store(40);
  ASSERT_TRUE(tick_export_progress(s, cell, t0 + 100ms));
  EXPECT_FLOAT_EQ(s.progress, 0.04f);
  EXPECT_FALSE(s.remaining);  // not above 5 %
  cell->store(500);
  ASSERT_TRUE(tick_export_progress(s, cell, t0 + 10s));
  ASSERT_TRUE(s.remaining);
  EXPECT_NEAR(*s.remaining, 10.0, 1e-6);
  EXPECT_GT(s.progress_shown, 0.0f);
  EXPECT_LT(s.progress_shown, 0.5f);

  const auto stale = std::make_shared<std::atomic<std::uint32_t>>(900);
  EXPECT_FALSE(tick_export_progress(s, stale, t0 + 11s));
  EXPECT_FLOAT_EQ(s.progress, 0.5f);

  ASSERT_TRUE(cancel_export(s));
  EXPECT_TRUE(s.cancel_flag->load());
  EXPECT_FALSE(tick_export_progress(s, cell, t0 + 12s));
}

TEST(ExportState, CancelIsIgnoredWithoutAnExportAndClearsTheResult) {
  ExportState idle;
  EXPECT_FALSE(cancel_export(idle));
  ExportState s;
  begin_export(s, SteadyTime{});
  s.completed_at = SteadyTime{};
  s.message = "x";
  EXPECT_TRUE(cancel_export(s));
  EXPECT_FALSE(s.completed_at);
  EXPECT_FALSE(s.message);
  const auto model = export_panel_model(s, {}, false, SteadyTime{});
  EXPECT_TRUE(model.cancel_requested);
}

TEST(ExportState, FinishingDecidesMessageCompletionAndUpload) {
  const SteadyTime now = SteadyTime{} + 30s;
  const struct {
    const char* name;
    ExportOutcome outcome;
    bool upload_after;
    bool uploads;
    bool completed;
  } cases[] = {
      {"failed", {"encoder failed", std::nullopt}, true, false, false},
      {"cancelled", {std::nullopt, std::nullopt}, true, false, false},
      {"done without upload", {std::nullopt, "/o/a.mp4"}, false, false, true},
      {"done with upload", {std::nullopt, "/o/a.mp4"}, true, true, true},
  };
  for (const auto& c : cases) {
    ExportState s;
    begin_export(s, SteadyTime{});
    s.upload_after_export = c.upload_after;
    s.uploaded_url = "https://old";
    EXPECT_EQ(finish_export(s, c.outcome, now), c.uploads) << c.name;
    EXPECT_FALSE(s.exporting) << c.name;
    EXPECT_EQ(s.progress_shown, 0.0f) << c.name;
    EXPECT_FALSE(s.started_at) << c.name;
    EXPECT_EQ(s.message, c.outcome.error) << c.name;
    EXPECT_EQ(s.completed_at.has_value(), c.completed) << c.name;
    EXPECT_EQ(s.upload_status, c.uploads ? panels::UploadStatus::uploading : panels::UploadStatus::none) << c.name;
    EXPECT_EQ(s.uploaded_url.has_value(), !c.uploads) << c.name;
  }
}

TEST(ExportState, UploadEndsWithTheLinkOrAFailure) {
  ExportState s;
  finish_upload(s, "https://cdn.example.test/a.mp4");
  EXPECT_EQ(s.upload_status, panels::UploadStatus::uploaded);
  EXPECT_EQ(s.uploaded_url, "https://cdn.example.test/a.mp4");
  finish_upload(s, std::nullopt);
  EXPECT_EQ(s.upload_status, panels::UploadStatus::failed);
}

TEST(ExportState, PanelModelReadsElapsedAndCopiedRecency) {
  ExportState s;
  const SteadyTime t0 = SteadyTime{} + 100s;
  begin_export(s, t0);
  s.link_copied_at = t0;
  auto model = export_panel_model(s, {}, true, t0 + 75500ms);
  EXPECT_EQ(model.elapsed_seconds, 75u);
  EXPECT_FALSE(model.link_recently_copied);
  EXPECT_TRUE(export_panel_model(s, {}, true, t0 + 1900ms).link_recently_copied);
}

}  // namespace
}  // namespace marvokel::video_editor
