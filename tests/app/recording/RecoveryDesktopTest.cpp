// A recording of this run, against the built daemon on the test desktop,
// while the launch looks for recordings an earlier run left: paused for
// longer than a left bundle takes to settle, it writes nothing, yet it is no
// left bundle; stopped, it is handed over and listed once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "app/history_store/HistoryFile.h"
#include "app/recording/DesktopPanel.h"
#include "app/recording/RecorderPhase.h"
#include "app/recording/RecordingControl.h"
#include "app/recording/Recovery.h"
#include "support/QtWait.h"
#include "support/StderrCapture.h"

namespace marvokel::recording::recovery_desktop_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kLooked = "[recorder] looked for unfinished recordings in ";

std::optional<BundleLook> look_at(const fs::path& bundle) {
  for (const auto& [found, look] : look_at_bundles(bundle.parent_path()))
    if (found == bundle) return look;
  return std::nullopt;
}

std::size_t times_in(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::size_t history_entries_of(const fs::path& config, const fs::path& bundle) {
  const auto items = history_store::read_items_or_empty(config);
  return std::ranges::count_if(items, [&](const auto& item) { return fs::path(item.original_path) == bundle; });
}

TEST(RecoveryDuringARecording, APausedRecordingOfThisRunIsNoLeftBundleAndIsListedOnceAfterItsStop) {
  test::StderrCapture log;
  desktop_panel::DesktopPanel f;
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(test::run_until([&] { return panel->can_start(); }, 10s));
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return panel->recording() && current_phase() == Phase::recording; }, 30s))
      << log.text();
  const fs::path bundle = *panel->bundle_path();
  // The user records a few seconds: the movie holds frames.
  ASSERT_TRUE(test::run_until([&] { return panel->elapsed_seconds() >= 2; }, 30s));
  ASSERT_TRUE(look_at(bundle).value_or(BundleLook{}).has_movie) << "the daemon wrote no movie";

  // Paused, the recording writes nothing: in time it looks as a left bundle does.
  panel->toggle_pause();
  ASSERT_TRUE(test::run_until([&] { return current_phase() == Phase::paused && !panel->pause_pending(); }, 10s));
  ASSERT_TRUE(test::run_until(
      [&] { return is_left_bundle(look_at(bundle).value_or(BundleLook{}), std::chrono::system_clock::now()); },
      kLeftBundleSettleTime + 20s))
      << "the paused recording's files kept changing";
  recover_left_recordings(f.context);
  ASSERT_TRUE(test::run_until([&] { return times_in(log.text(), kLooked) == 1; }, 30s)) << log.text();
  EXPECT_EQ(times_in(log.text(), ": 0 recovered"), 1u) << log.text();
  EXPECT_EQ(times_in(log.text(), "was left unfinished"), 0u) << log.text();
  EXPECT_FALSE(fs::exists(bundle / "state.json")) << "the live recording was taken for a left one";
  EXPECT_EQ(history_entries_of(f.tree / "config", bundle), 0u);

  // Stopped, it is handed over as always, and listed once.
  panel->stop_recording(false);
  ASSERT_TRUE(test::run_until([&] { return history_entries_of(f.tree / "config", bundle) > 0; }, 30s)) << log.text();
  EXPECT_TRUE(fs::exists(bundle / "state.json"));
  EXPECT_EQ(history_entries_of(f.tree / "config", bundle), 1u);
}

}  // namespace
}  // namespace marvokel::recording::recovery_desktop_test
