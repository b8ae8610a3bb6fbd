// The hand-over after a confirmed stop: first project state, history entry,
// preview or video editor, discard and the camera alert.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/capture/CaptureFixture.h"
#include "app/recording/HandOver.h"
#include "app/video/project/ProjectPaths.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/video_editor/VideoEditorWindow.h"
#include "app/windows/video_editor/model/StateFile.h"
#include "common/files/FileIo.h"
#include "support/LoggedErrors.h"
#include "support/MediaFixtures.h"
#include "support/QtWait.h"
#include "support/StderrCapture.h"

namespace marvokel::recording {
namespace {

namespace fs = std::filesystem;
using capture::test_support::CaptureFixture;
using capture::test_support::Toast;
using json::Json;
using marvokel::test::run_until;

// What the ports saw.
struct Seen {
  std::vector<std::pair<std::string, std::string>> alerts;
  std::vector<Toast> toasts;
  std::vector<std::pair<fs::path, bool>> editors;
  bool finished = false;
};

HandOverPorts recording_ports(Seen& seen) {
  HandOverPorts ports;
  ports.alert = [&seen](const std::string& title, const std::string& text) { seen.alerts.emplace_back(title, text); };
  ports.notify = [&seen](const std::string& title, const std::string& body) { seen.toasts.emplace_back(title, body); };
  ports.open_video_editor = [&seen](const fs::path& bundle, bool activate) { seen.editors.emplace_back(bundle, activate); };
  ports.finished = [&seen] { seen.finished = true; };
  return ports;
}

struct HandOverFixture : CaptureFixture {
  fs::path bundle = tree / "movies" / "Recording 2025-03-03 at 14.05.09.marvokel";

  HandOverFixture() : CaptureFixture("ready\nserve\n") {
    fs::create_directories(bundle);
    EXPECT_TRUE(files::write_new_file(bundle / "recording.mov", "movie"));
    configure([](config::SettingsConfig& s) {
      s.recording.show_preview = false;
      s.recording.auto_zoom = false;
      s.history.enabled = true;
    });
  }

  // Runs the hand-over and waits for its tasks.
  bool hand_over(Seen& seen, StopOutcome outcome, double elapsed) {
    after_stop(context, bundle, outcome, elapsed, recording_ports(seen));
    return run_until([&] { return seen.finished; });
  }

  Json state() const { return Json::parse(files::read_file(bundle / "state.json").value()); }
};

TEST(HandOver, KeptRecordingGetsItsFirstStateHistoryAndEditor) {
  struct Case {
    const char* name;
    StopOutcome outcome;
    double elapsed;
    double duration;
  } cases[] = {
      {"reply duration wins", {.duration = 12.5, .camera_track_missing = false}, 3.0, 12.5},
      {"no reply duration: the active time", {}, 7.25, 7.25},
      {"both zero", {.duration = std::nullopt}, 0.0, 0.0},
      {"iOS device", {.duration = 4.0, .ios_device = true}, 1.0, 4.0},
  };
  for (const auto& c : cases) {
    HandOverFixture f;
    Seen seen;
    ASSERT_TRUE(f.hand_over(seen, c.outcome, c.elapsed)) << c.name;

    // state.json is exactly the first project state, without a camera track.
    model::VideoEditorState expected = first_project_state(c.duration, c.outcome.ios_device);
    EXPECT_EQ(files::read_file(f.bundle / "state.json").value(), model::state_text(expected, false)) << c.name;
    const Json state = f.state();
    EXPECT_EQ(state.contains("sourceDuration"), c.duration > 0) << c.name;
    EXPECT_EQ(state["segments"].size(), c.duration > 0 ? 1u : 0u) << c.name;
    if (c.duration > 0) {
      EXPECT_EQ(state["sourceDuration"].get<double>(), c.duration) << c.name;
      EXPECT_EQ(state["segments"][0]["originalEnd"].get<double>(), c.duration) << c.name;
      EXPECT_EQ(state["segments"][0]["trimMaxEnd"].get<double>(), c.duration) << c.name;
    }
    EXPECT_EQ(state.contains("recordingType"), c.outcome.ios_device) << c.name;
    if (c.outcome.ios_device) {
      EXPECT_EQ(state["recordingType"], "ios-device");
    }
    EXPECT_FALSE(state.contains("cameraSegments")) << c.name;
    EXPECT_EQ(state["zoomSegments"], Json::array()) << c.name;
    EXPECT_EQ(state["ui"]["sidebarTab"], "cursor") << c.name;

    const auto history = f.history();
    ASSERT_EQ(history.size(), 1u) << c.name;
    EXPECT_EQ(history[0].kind, history_store::HistoryItemKind::Video);
    EXPECT_EQ(history[0].original_path, f.bundle.string());
    EXPECT_EQ(history[0].duration, c.duration) << c.name;
    EXPECT_FALSE(history[0].editor_state);

    EXPECT_EQ(seen.editors, (std::vector<std::pair<fs::path, bool>>{{f.bundle, true}})) << c.name;
    EXPECT_TRUE(seen.alerts.empty());
    EXPECT_TRUE(seen.toasts.empty());
    EXPECT_EQ(preview::CapturePreviewWindow::find_open(), nullptr);
  }
}

TEST(HandOver, HistoryEntryIdAndTimeComeFromOneClockReading) {
  using namespace std::chrono;
  const system_clock::time_point now{nanoseconds{1'741'010'709'123'456'789}};
  const auto item = recording_history_item("/m/A.marvokel", 3.5, now);
  EXPECT_EQ(item.id, "1741010709123456789");
  EXPECT_EQ(item.timestamp, 1'741'010'709'123);
  EXPECT_EQ(item.original_path, "/m/A.marvokel");
  EXPECT_EQ(item.duration, 3.5);
  EXPECT_EQ(history_store::item_to_json(item)["type"], "video");
}

TEST(HandOver, PreviewShowsTheRecordingInsteadOfTheEditor) {
  HandOverFixture f;
  f.configure([](config::SettingsConfig& s) { s.recording.show_preview = true; });
  Seen seen;
  ASSERT_TRUE(f.hand_over(seen, {.duration = 2.0}, 2.0));
  auto* preview = preview::CapturePreviewWindow::find_open();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->cards().size(), 1u);
  const preview::PreviewCard& card = preview->cards()[0];
  EXPECT_TRUE(card.is_recording);
  EXPECT_EQ(card.path, f.bundle);
  // The card stops saving once the state and the history entry are in place.
  EXPECT_TRUE(run_until([&] { return !preview->cards()[0].saving; }));
  EXPECT_TRUE(seen.editors.empty());
  EXPECT_TRUE(fs::exists(f.bundle / "state.json"));
  EXPECT_EQ(f.history().size(), 1u);
}

// The hand-over starts the card's live preview: the recording's first frame
// shows on the card, and once saved the card leaves by itself when its
// countdown, started by that picture, has passed.
TEST(HandOver, ThePreviewCardShowsTheRecordingAndThenLeavesByItself) {
  using namespace std::chrono_literals;
  HandOverFixture f;
  const fs::path made = f.tree / "made.mov";
  ASSERT_TRUE(marvokel::test::make_movie(made, "color=c=0x2050c0:s=96x64:r=10:d=1", "-c:v libx264 -pix_fmt yuv420p"));
  fs::rename(made, f.bundle / "recording.mov");
  f.configure([](config::SettingsConfig& s) {
    s.recording.show_preview = true;
    s.preview.auto_dismiss = true;
    s.preview.auto_dismiss_seconds = 1.0;
  });
  Seen seen;
  after_stop(f.context, f.bundle, {.duration = 1.0}, 1.0, recording_ports(seen));
  auto* preview = preview::CapturePreviewWindow::find_open();
  ASSERT_NE(preview, nullptr);
  ASSERT_EQ(preview->cards().size(), 1u);
  EXPECT_TRUE(preview->cards()[0].thumbnail_loading) << "the card opens loading";
  ASSERT_TRUE(run_until([&] {
    auto* open = preview::CapturePreviewWindow::find_open();
    return open && !open->cards().empty() && open->cards()[0].thumbnail;
  }, 20s)) << "the recording never showed on its card";
  const auto shown = std::chrono::steady_clock::now();
  const QColor middle = preview::CapturePreviewWindow::find_open()->cards()[0].thumbnail->pixelColor(100, 70);
  EXPECT_NEAR(middle.red(), 0x20, 16);
  EXPECT_NEAR(middle.green(), 0x50, 16);
  EXPECT_NEAR(middle.blue(), 0xc0, 16);
  ASSERT_TRUE(run_until([] { return preview::CapturePreviewWindow::find_open() == nullptr; }, 20s))
      << "the card never left";
  EXPECT_GE(std::chrono::steady_clock::now() - shown, 900ms) << "the card left before its countdown";
  EXPECT_TRUE(run_until([&] { return seen.finished; }));
}

TEST(HandOver, HistoryOffMeansNoEntryAndNoToast) {
  HandOverFixture f;
  f.configure([](config::SettingsConfig& s) { s.history.enabled = false; });
  Seen seen;
  ASSERT_TRUE(f.hand_over(seen, {.duration = 2.0}, 2.0));
  EXPECT_TRUE(f.history().empty());
  EXPECT_TRUE(seen.toasts.empty());
  EXPECT_TRUE(fs::exists(f.bundle / "state.json"));
  EXPECT_EQ(seen.editors.size(), 1u);
}

TEST(HandOver, AHistoryLimitOfZeroKeepsTheRecordingAndWarns) {
  HandOverFixture f;
  f.configure([](config::SettingsConfig& s) { s.history.max_items = 0; });
  Seen seen;
  ASSERT_TRUE(f.hand_over(seen, {.duration = 2.0}, 2.0));
  EXPECT_EQ(f.history().size(), 1u);
  EXPECT_EQ(seen.toasts,
            (std::vector<Toast>{
                {"History update warning", "The configured limit was zero, so the new capture was retained"}}));
}

TEST(HandOver, EditorOpensWithoutActivationWhileACaptureSessionIsBusy) {
  HandOverFixture f;
  f.context.overlay_session.active = true;
  Seen seen;
  ASSERT_TRUE(f.hand_over(seen, {.duration = 2.0}, 2.0));
  f.context.overlay_session.active = false;
  EXPECT_EQ(seen.editors, (std::vector<std::pair<fs::path, bool>>{{f.bundle, false}}));
}

TEST(HandOver, AutomaticZoomFillsTheZoomTrackFromTheCursor) {
  test::AllowLoggedErrors expected_errors;
  struct Case {
    const char* name;
    std::optional<std::string> cursor_json;
    double duration;  // the movie's: zooms stay within it
    std::size_t segments;
  } cases[] = {
      {"no cursor track", std::nullopt, 2.0, 0},
      {"cursor track that does not parse", std::string("{\"events\": 5}"), 2.0, 0},
      {"too short for a zoom", std::string(R"({"events": [[0.5, 0.1, 0.2, "down", "left"]], "meta": {"duration": 2}})"),
       2.0, 0},
      {"one click", std::string(R"({"events": [[5, 0.1, 0.2, "down", "left"], [5.1, 0.1, 0.2, "up", "left"]],
                                     "meta": {"duration": 60}})"),
       60.0, 1},
  };
  for (const auto& c : cases) {
    HandOverFixture f;
    f.configure([](config::SettingsConfig& s) { s.recording.auto_zoom = true; });
    if (c.cursor_json) {
      ASSERT_TRUE(files::write_new_file(f.bundle / "cursor.json", *c.cursor_json));
    }
    Seen seen;
    ASSERT_TRUE(f.hand_over(seen, {.duration = c.duration}, c.duration)) << c.name;
    const auto zoom = f.state()["zoomSegments"];
    ASSERT_EQ(zoom.size(), c.segments) << c.name;
    EXPECT_EQ(f.state()["ui"]["sidebarOpen"], true) << c.name;
    EXPECT_EQ(f.state()["ui"]["sidebarTab"], c.segments > 0 ? "zoom" : "cursor") << c.name;
    if (c.segments > 0) {
      EXPECT_TRUE(zoom[0]["id"].get<std::string>().starts_with("auto-zoom-0-")) << zoom.dump();
      EXPECT_EQ(zoom[0]["targetMode"], "manual");
      EXPECT_EQ(zoom[0]["zoomLevel"], 2.4);
    }
    EXPECT_EQ(seen.editors.size(), 1u) << c.name;
  }
}

TEST(HandOver, MissingCameraTrackAddsAnAlertAndKeepsGoing) {
  HandOverFixture f;
  Seen seen;
  ASSERT_TRUE(f.hand_over(seen, {.duration = 2.0, .camera_track_missing = true}, 2.0));
  EXPECT_EQ(seen.alerts, (std::vector<std::pair<std::string, std::string>>{
                             {"Camera recording unavailable",
                              "The recording was saved, but the camera video could not be saved."}}));
  EXPECT_TRUE(fs::exists(f.bundle / "state.json"));
  EXPECT_EQ(f.history().size(), 1u);
}

TEST(HandOver, DiscardDeletesTheBundleAndNothingElse) {
  HandOverFixture f;
  fs::create_directories(f.bundle / "music");
  fs::create_symlink(f.tree / "outside", f.bundle / "link");
  ASSERT_TRUE(files::write_new_file(f.tree / "outside", "keep"));
  Seen seen;
  ASSERT_TRUE(f.hand_over(seen, {.discarded = true, .duration = 5.0}, 5.0));
  EXPECT_FALSE(fs::exists(f.bundle));
  EXPECT_TRUE(fs::exists(f.tree / "outside"));  // the link went, not its target
  EXPECT_TRUE(f.history().empty());
  EXPECT_TRUE(seen.editors.empty());
  EXPECT_TRUE(seen.toasts.empty());
  EXPECT_EQ(preview::CapturePreviewWindow::find_open(), nullptr);

  // A bundle that is already gone: still no toast.
  Seen again;
  ASSERT_TRUE(f.hand_over(again, {.discarded = true, .duration = std::nullopt}, 1.0));
  EXPECT_TRUE(again.toasts.empty());
}

TEST(HandOver, DiscardThatCannotDeleteNamesTheFolder) {
  HandOverFixture f;
  // Nothing under /proc can be removed, not even by root.
  const fs::path undeletable = "/proc/self/comm";
  Seen seen;
  after_stop(f.context, undeletable, {.discarded = true, .duration = std::nullopt}, 1.0, recording_ports(seen));
  ASSERT_TRUE(run_until([&] { return seen.finished; }));
  ASSERT_EQ(seen.toasts.size(), 1u);
  EXPECT_EQ(seen.toasts[0].first, "Recording could not be discarded");
  EXPECT_EQ(seen.toasts[0].second.rfind("Check the recording folder at /proc/self/comm. ", 0), 0u)
      << seen.toasts[0].second;
  EXPECT_GT(seen.toasts[0].second.size(), std::string("Check the recording folder at /proc/self/comm. ").size());
}

TEST(HandOver, WithoutAFolderNothingHappens) {
  HandOverFixture f;
  Seen seen;
  after_stop(f.context, fs::path(), {.duration = 2.0, .camera_track_missing = true}, 2.0, recording_ports(seen));
  QCoreApplication::processEvents();
  EXPECT_TRUE(seen.alerts.empty());
  EXPECT_FALSE(seen.finished);
  EXPECT_TRUE(f.history().empty());
}

TEST(HandOver, DefaultEditorPortOpensTheVideoEditorOnTheBundle) {
  // The editor's preview cannot open the stand-in "movie" and logs that.
  test::AllowLoggedErrors stand_in_movie_errors;
  HandOverFixture f;
  bool finished = false;
  HandOverPorts ports;
  ports.finished = [&] { finished = true; };
  after_stop(f.context, f.bundle, {.duration = 1.0}, 1.0, ports);
  ASSERT_TRUE(run_until([&] { return finished; }));
  const auto handle = registry::window_handle(registry::WindowKind::VideoEditor);
  ASSERT_TRUE(handle.has_value());
  const auto* editor = handle->view<video_editor::VideoEditorWindow>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->document().recording_path(), std::optional(f.bundle));
  registry::close_window(registry::WindowKind::VideoEditor);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace marvokel::recording
