// The recording control's pure rules: the phase byte, the panel's stages,
// panel geometry, the bar's texts, device labels, the camera corner, the
// start request and the stop reply, and the bundle folder's name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "app/recording/BarRules.h"
#include "app/recording/BundleFolder.h"
#include "app/recording/PanelGeometry.h"
#include "app/recording/PanelStage.h"
#include "app/recording/RecorderPhase.h"
#include "app/recording/RecordingEvents.h"
#include "app/recording/StartRequest.h"
#include "app/state/RecordingPhase.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::recording {
namespace {

using json::Json;

TEST(RecorderPhase, TheStoredByteIsThePhaseAndAnyOtherValueReadsAsIdle) {
  const std::vector<std::pair<std::uint8_t, Phase>> table{{0, Phase::idle},     {1, Phase::recording},
                                                          {2, Phase::paused},   {3, Phase::starting},
                                                          {4, Phase::stopping}, {5, Phase::idle},
                                                          {255, Phase::idle}};
  for (const auto& [stored, phase] : table) {
    EXPECT_EQ(phase_of(stored), phase) << int(stored);
    state::recording_phase().store(stored);
    EXPECT_EQ(current_phase(), phase) << int(stored);
    EXPECT_EQ(state::is_recording(), phase != Phase::idle) << int(stored);
  }
  set_phase(Phase::starting);
  EXPECT_EQ(state::recording_phase().load(), 3);
  confirm_start_phase();
  EXPECT_EQ(current_phase(), Phase::recording);
  set_phase(Phase::stopping);
  confirm_start_phase();  // only a start still starting is confirmed
  EXPECT_EQ(current_phase(), Phase::stopping);
  set_phase(Phase::idle);
  EXPECT_EQ(current_phase(), Phase::idle);
}

// The panel's stages: each step is taken only from the stage it leaves, so
// a second start, a countdown over a recording or a session begun twice is
// refused and leaves the stage as it was.
TEST(PanelStage, EachStepIsTakenOnlyFromTheStageItLeaves) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  PanelStage stage;
  EXPECT_TRUE(stage.ready());
  EXPECT_FALSE(stage.end_countdown());
  EXPECT_FALSE(stage.take_start_pending());
  EXPECT_FALSE(stage.close_session());

  ASSERT_TRUE(stage.begin_countdown(deadline, 3));
  EXPECT_FALSE(stage.begin_countdown(deadline, 5));
  EXPECT_FALSE(stage.begin_start_pending());
  EXPECT_EQ(stage.begin_session({}), nullptr);
  ASSERT_TRUE(stage.countdown());
  EXPECT_EQ(stage.countdown()->seconds_shown, 3u);
  EXPECT_FALSE(stage.take_start_pending());
  EXPECT_TRUE(stage.end_countdown());
  EXPECT_TRUE(stage.ready());

  ASSERT_TRUE(stage.begin_start_pending());
  EXPECT_FALSE(stage.begin_start_pending());
  EXPECT_FALSE(stage.begin_countdown(deadline, 3));
  EXPECT_EQ(stage.begin_session({}), nullptr);
  EXPECT_TRUE(stage.take_start_pending());
  EXPECT_FALSE(stage.take_start_pending());

  RecordingSession begun;
  begun.bundle_path = "/tmp/one.marvokel";
  begun.camera_at_start = true;
  RecordingSession* session = stage.begin_session(begun);
  ASSERT_NE(session, nullptr);
  EXPECT_TRUE(stage.recording());
  session->discard_after_start = true;
  session->phase_before_stop = Phase::starting;
  RecordingSession second;
  second.bundle_path = "/tmp/two.marvokel";
  EXPECT_EQ(stage.begin_session(second), nullptr);
  EXPECT_FALSE(stage.begin_countdown(deadline, 3));
  EXPECT_FALSE(stage.begin_start_pending());
  EXPECT_FALSE(stage.end_countdown());
  EXPECT_EQ(stage.session()->bundle_path, "/tmp/one.marvokel");

  const auto closed = stage.close_session();
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->bundle_path, "/tmp/one.marvokel");
  EXPECT_TRUE(closed->camera_at_start);
  EXPECT_EQ(closed->discard_after_start, true);
  EXPECT_EQ(closed->phase_before_stop, Phase::starting);
  EXPECT_TRUE(stage.ready());
  EXPECT_EQ(stage.session(), nullptr);
  EXPECT_NE(stage.begin_session(second), nullptr);
}

DisplayArea display(std::uint32_t id, double x, double width, double visible_y = 0) {
  return {id, x, 0, width, 1080, x, visible_y, width};
}

TEST(PanelGeometry, TheDisplayWithTheLargestOverlapWinsAndTiesGoToTheFirst) {
  const std::vector<DisplayArea> two{display(1, 0, 1920), display(2, 1920, 1920)};
  EXPECT_EQ(target_display({2000, 100, 800, 600}, two), 1u);
  EXPECT_EQ(target_display({1700, 100, 800, 600}, two), 1u);  // 220 against 580 wide
  EXPECT_EQ(target_display({1820, 100, 200, 600}, two), 0u);  // equal halves
  EXPECT_EQ(target_display({5000, 5000, 10, 10}, two), 0u);   // overlapping none
  EXPECT_EQ(target_display({0, 0, 10, 10}, {}), std::nullopt);
}

TEST(PanelGeometry, TheBarStaysCentredWhileTheWindowGrows) {
  // A visible area starting below a 30-point panel, 1920 wide.
  const std::vector<DisplayArea> one{display(7, 0, 1920, 30)};
  const TargetRect target{100, 100, 800, 600};
  struct Case {
    float content;
    GeometryFlags flags;
    PanelRect expected;
  };
  const std::vector<Case> cases{
      {424, {}, {748, 54, 424, 44}},                  // bar alone: top = visible top + 24
      {424, {true, false, false}, {732, 50, 456, 300}},  // menu: 16 further left, 4 higher
      {284, {true, false, false}, {794, 50, 332, 300}},  // max(284, 300) + 32
      {284, {false, true, false}, {794, 50, 332, 148}},  // countdown
      {284, {false, false, true}, {794, 50, 332, 52}},   // focus
  };
  for (const auto& c : cases) EXPECT_EQ(panel_geometry(target, one, c.content, c.flags), c.expected) << c.content;
  // No display at all: left 0, width 1920, base top 20.
  EXPECT_EQ(panel_geometry(target, {}, 284, {}), (PanelRect{818, 24, 284, 44}));
}

TEST(PanelGeometry, EstimatedWidthsFollowModeCameraAndLabel) {
  EXPECT_EQ(estimated_content_width(false, false, false), 284);
  EXPECT_EQ(estimated_content_width(false, true, true), 424);
  EXPECT_EQ(estimated_content_width(true, true, false), 400);
  EXPECT_EQ(estimated_content_width(true, true, true), 540);
  EXPECT_EQ(estimated_content_width(true, false, false), 352);
  EXPECT_EQ(estimated_content_width(true, false, true), 492);
}

TEST(BarRules, ElapsedTimeAndCountdownLength) {
  EXPECT_EQ(elapsed_text(Phase::recording, 7), "0:07");
  EXPECT_EQ(elapsed_text(Phase::paused, 125), "2:05");
  EXPECT_EQ(elapsed_text(Phase::recording, 723), "12:03");
  EXPECT_EQ(elapsed_text(Phase::stopping, 5), "Stopping");
  EXPECT_EQ(elapsed_text(Phase::starting, 5), "Starting");

  const std::vector<std::pair<double, std::uint32_t>> delays{
      {3, 3}, {2.5, 3}, {0.4, 0}, {25, 10}, {-2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {9.5, 10}};
  for (const auto& [delay, seconds] : delays) EXPECT_EQ(countdown_seconds(delay), seconds) << delay;
}

TEST(BarRules, BlankLabelsShowTheDeviceIdAndTheDefaultIsNamed) {
  const std::vector<daemon::MediaDevice> mics{{"usb-1", "USB Mic"}, {"blank", "   "}, {"empty", ""}};
  const auto shown = display_devices(mics);
  EXPECT_EQ(shown[0].label, "USB Mic");
  EXPECT_EQ(shown[1].label, "blank");
  EXPECT_EQ(shown[2].label, "empty");
  EXPECT_EQ(default_device_label(mics, std::string("usb-1")), "System Default (USB Mic)");
  EXPECT_EQ(default_device_label(mics, std::string("blank")), "System Default");
  EXPECT_EQ(default_device_label(mics, std::string("missing")), "System Default");
  EXPECT_EQ(default_device_label(mics, std::nullopt), "System Default");
}

TEST(BarRules, TheBubbleSitsInTheTargetsCorner) {
  EXPECT_EQ(default_camera_position({10, 20, 300, 300}), (BubblePoint{10, 20}));
  EXPECT_EQ(default_camera_position({10, 20, 1000, 800}), (BubblePoint{708, 518}));
  EXPECT_EQ(default_camera_position({0, 0, 303, 302}), (BubblePoint{1, 0}));
  EXPECT_EQ(stored_coordinate(12.9), 12);
  EXPECT_EQ(stored_coordinate(-12.9), -12);
  EXPECT_EQ(stored_coordinate(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(stored_coordinate(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(StartRequest, KeysComeInOrderAndAbsentValuesAreLeftOut) {
  config::RecordingSettings settings;
  settings.frame_rate = 30;
  StartInputs inputs;
  inputs.target = {10, 20, 640, 480};
  inputs.bundle = "/tmp/Recording.marvokel";
  inputs.system_audio = true;
  const Json bare = start_params(inputs, settings);
  std::vector<std::string> keys;
  for (const auto& [key, value] : bare.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "y", "width", "height", "includeAudio", "micEnabled", "cameraEnabled",
                                            "keyboardEnabled", "frameRate", "outputPath"}));
  EXPECT_EQ(bare["outputPath"], "/tmp/Recording.marvokel/recording.mov");
  EXPECT_EQ(bare["keyboardEnabled"], true);

  inputs.display_id = 3;
  inputs.window_id = 99;
  inputs.excluded_window_ids = {77};
  inputs.ios_device_id = "ios-1";
  inputs.ios_device_name = "iPhone";
  settings.selected_mic_id = "mic-1";
  settings.camera.selected_device_id = "cam-1";
  const Json full = start_params(inputs, settings);
  keys.clear();
  for (const auto& [key, value] : full.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"x", "y", "width", "height", "displayId", "windowId", "excludedWindowIds",
                                            "includeAudio", "micEnabled", "micDeviceId", "cameraEnabled",
                                            "cameraDeviceId", "keyboardEnabled", "frameRate", "outputPath",
                                            "iosDeviceId", "iosDeviceName"}));
  EXPECT_EQ(full["excludedWindowIds"], Json::parse("[77]"));
  EXPECT_FALSE(full.contains("micDeviceName"));
}

TEST(StartRequest, ChecksNameTheFirstProblem) {
  config::RecordingSettings settings;
  StartInputs inputs;
  inputs.target = {0, 0, 100, 0};
  EXPECT_EQ(check_start(inputs, settings), "width and height must be positive");
  inputs.target.height = 10;
  for (std::uint32_t rate : {0u, 241u}) {
    settings.frame_rate = rate;
    EXPECT_EQ(check_start(inputs, settings), "frameRate must be between 1 and 240") << rate;
  }
  for (std::uint32_t rate : {1u, 240u}) {
    settings.frame_rate = rate;
    EXPECT_EQ(check_start(inputs, settings), std::nullopt) << rate;
  }
}

TEST(StartRequest, OnlyUsableStopValuesCount) {
  const std::vector<std::pair<std::string, RecordingResultView>> cases{
      {R"({"duration":12.5,"cameraTrackMissing":true})", {12.5, true}},
      {R"({"duration":0})", {std::nullopt, false}},
      {R"({"duration":-3,"cameraTrackMissing":"yes"})", {std::nullopt, false}},
      {R"({"duration":"12"})", {std::nullopt, false}},
      {R"({})", {std::nullopt, false}},
      {R"(null)", {std::nullopt, false}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(read_stop_reply(Json::parse(text)), expected) << text;
}

TEST(RecordingEvents, TargetClosedCarriesAnUnsignedWindowId) {
  EXPECT_EQ(target_closed_window("recording-overlay:target-closed", Json::parse(R"({"windowId":42})")), 42u);
  EXPECT_EQ(target_closed_window("recording-overlay:target-closed", Json::parse(R"({"windowId":-1})")), std::nullopt);
  EXPECT_EQ(target_closed_window("recording-overlay:target-closed", Json::parse(R"({})")), std::nullopt);
  EXPECT_EQ(target_closed_window("screen-recorder:error", Json::parse(R"({"windowId":42})")), std::nullopt);
}

class BundleFolderTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  test::ScopedEnv home{"HOME", (tree / "home").string()};
  file_naming::LocalDateTime at{2025, 3, 3, 14, 5, 9};
};

TEST_F(BundleFolderTest, DefaultPatternInTheMoviesFolderWithNumberedClashes) {
  config::StorageConfig storage;
  storage.recordings_path = (tree / "missing").string();  // not created: the default is used
  const auto movies = tree / "home" / "Movies" / "Marvokel";
  const std::vector<std::string> expected{"Recording 2025-03-03 at 14.05.09.marvokel",
                                          "Recording 2025-03-03 at 14.05.09 2.marvokel",
                                          "Recording 2025-03-03 at 14.05.09 3.marvokel"};
  for (const auto& name : expected) {
    const auto made = create_bundle_folder(storage, at);
    ASSERT_TRUE(made) << made.error().text;
    EXPECT_EQ(*made, movies / name);
    EXPECT_TRUE(std::filesystem::is_directory(*made));
    EXPECT_TRUE(std::filesystem::is_empty(*made));
  }
  EXPECT_FALSE(std::filesystem::exists(tree / "missing"));
}

TEST_F(BundleFolderTest, ASetFolderAndTrailingDotsOfThePattern) {
  std::filesystem::create_directories(tree / "clips");
  config::StorageConfig storage;
  storage.recordings_path = (tree / "clips").string();
  storage.naming_pattern = "%type %Y...";
  const auto made = create_bundle_folder(storage, at);
  ASSERT_TRUE(made);
  EXPECT_EQ(*made, tree / "clips" / "Recording 2025.marvokel");
}

// A pattern of white space only names like an empty one, by the default
// pattern: it would leave a nameless, hidden ".marvokel".
TEST_F(BundleFolderTest, ABlankPatternNamesByTheDefaultPattern) {
  int round = 0;
  for (const std::string pattern : {"", "   ", " \t "}) {
    const auto folder = tree / ("clips" + std::to_string(++round));
    std::filesystem::create_directories(folder);
    config::StorageConfig storage;
    storage.recordings_path = folder.string();
    storage.naming_pattern = pattern;
    const auto made = create_bundle_folder(storage, at);
    ASSERT_TRUE(made) << made.error().text;
    EXPECT_EQ(*made, folder / "Recording 2025-03-03 at 14.05.09.marvokel") << '"' << pattern << '"';
  }
}

TEST_F(BundleFolderTest, AFolderThatCannotBeMadeIsNamedInTheError) {
  // The recordings folder's parent is a file.
  std::filesystem::create_directories(tree / "home");
  std::ofstream(tree / "home" / "Movies") << "not a folder";
  const auto made = create_bundle_folder(config::StorageConfig{}, at);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().text.rfind("Could not create a recording project in " +
                                        (tree / "home" / "Movies" / "Marvokel").string() + ". ",
                                    0),
            0u)
      << made.error().text;
  EXPECT_TRUE(made.error().code);
}

TEST_F(BundleFolderTest, OnlyAnEmptyFolderIsRemoved) {
  const auto made = create_bundle_folder(config::StorageConfig{}, at);
  ASSERT_TRUE(made);
  std::ofstream(*made / "recording.mov") << "x";
  EXPECT_FALSE(remove_empty_folder(*made));
  std::filesystem::remove(*made / "recording.mov");
  EXPECT_TRUE(remove_empty_folder(*made));
  EXPECT_FALSE(std::filesystem::exists(*made));
}

}  // namespace
}  // namespace marvokel::recording
