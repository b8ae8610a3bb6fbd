#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "app/windows/video_editor/model/StateFile.h"
#include "app/windows/video_editor/model/VideoEditorState.h"
#include "common/files/FileIo.h"
#include "common/json/Json.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::model {
namespace {

namespace fs = std::filesystem;
using json::Json;

// The default project state as the save lays it out without a camera track.
constexpr const char* kDefaultStateText = R"json({
  "version": 2,
  "savedAt": "",
  "segments": [],
  "cursorStyle": {
    "enabled": true,
    "size": 100.0,
    "color": "#000000",
    "borderColor": "#ffffff",
    "borderWidth": 2.0,
    "smoothing": 0.5,
    "showClickHighlight": true,
    "clickHighlightColor": "rgba(255, 200, 0, 0.5)",
    "clickHighlightRadius": 30.0,
    "clickHighlightDuration": 15.0,
    "hideOnIdle": false,
    "hideOnIdleTimeout": 2.0,
    "showTrail": false,
    "trailLength": 10.0,
    "trailOpacityDecay": 0.8,
    "motionBlur": true,
    "motionBlurStrength": 0.5
  },
  "cameraStyle": {
    "visible": true,
    "position": "bottom-right",
    "shape": "square",
    "size": "medium",
    "borderRadius": 50.0,
    "padding": 3.0,
    "shadow": 100.0,
    "mirrored": true
  },
  "keyboardStyle": {
    "visible": false,
    "displayDuration": 1.0,
    "position": "bottom-center",
    "fontSize": "medium",
    "opacity": 0.75
  },
  "subtitleStyle": {
    "visible": true,
    "fontSize": "medium",
    "position": "bottom",
    "backgroundColor": "dark",
    "opacity": 0.9
  },
  "audioStyle": {
    "systemAudioEnabled": true,
    "micAudioEnabled": true,
    "systemAudioVolume": 1.0,
    "micAudioVolume": 1.0,
    "keyboardSoundEnabled": false,
    "keyboardSoundVolume": 0.7,
    "keyboardSoundType": "cherry-blue"
  },
  "zoomSettings": {
    "transitionInDuration": 1.2,
    "transitionOutDuration": 1.2,
    "easing": "ease-in-out",
    "followSmoothness": 0.3,
    "lookAhead": 0.12
  },
  "wallpaper": {
    "enabled": false,
    "gradient": null,
    "backgroundImage": null,
    "padding": 0.0,
    "corners": 0.0,
    "shadow": 0.0,
    "aspectRatio": null,
    "deviceFrame": false
  },
  "firstFrame": {
    "enabled": false,
    "imageData": null,
    "fit": "cover"
  },
  "exportSettings": {
    "format": "mp4",
    "resolution": "4k",
    "qualityPreset": "studio",
    "frameRate": "30",
    "openInFinder": true
  },
  "zoomSegments": [],
  "ui": {
    "sidebarOpen": true,
    "sidebarTab": "cursor",
    "scrubAudioEnabled": false
  },
  "drawingSegments": [],
  "musicTracks": []
})json";

std::vector<std::string> top_level_keys(const std::string& text) {
  std::vector<std::string> keys;
  const Json value = Json::parse(text);
  for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
  return keys;
}

std::expected<VideoEditorState, std::string> read(const char* text) {
  return VideoEditorState::deserialize(Json::parse(text));
}

TEST(VideoEditorState, EmptyObjectIsTheDefaultStateAndWritesTheFixedLayout) {
  auto state = read("{}");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(*state, VideoEditorState{});
  EXPECT_EQ(state_text(*state, false), kDefaultStateText);

  // With the camera track every list is in its own place and "ui" is last.
  EXPECT_EQ(top_level_keys(state_text(*state, true)),
            (std::vector<std::string>{"version", "savedAt", "segments", "cursorStyle", "cameraStyle", "keyboardStyle",
                                      "subtitleStyle", "audioStyle", "zoomSettings", "wallpaper", "firstFrame",
                                      "exportSettings", "zoomSegments", "cameraSegments", "drawingSegments",
                                      "musicTracks", "ui"}));
}

TEST(VideoEditorState, ItemsAndOptionalKeysWrittenInTheirPlaces) {
  VideoEditorState s;
  s.recording_type = "ios-device";
  s.source_duration = 10.0;
  s.segments.push_back(timeline::new_segment_at(10.0));
  s.segments[0].speed = 1.5;
  ZoomSegment z{"auto-zoom-1-2", 1.0, 2.5, 2.0, std::nullopt, 0.25, "manual", FocusPoint{0.1234, 1e-7}};
  s.zoom_segments.push_back(z);
  s.camera_segments.push_back({"camera-1", 0.0, 3.0});
  s.timeline_zoom = 120.0;
  s.ui.timeline_height = 140.0;
  s.cursor_style.custom_cursor_image = "hand.svg";

  const std::string text = state_text(s, false);
  EXPECT_EQ(top_level_keys(text),
            (std::vector<std::string>{"version", "savedAt", "recordingType", "sourceDuration", "segments",
                                      "cursorStyle", "cameraStyle", "keyboardStyle", "subtitleStyle", "audioStyle",
                                      "zoomSettings", "wallpaper", "firstFrame", "exportSettings", "zoomSegments",
                                      "ui", "drawingSegments", "musicTracks", "timelineZoom"}));
  EXPECT_NE(text.find(R"(  "segments": [
    {
      "id": "segment-4621819117588971520",
      "originalStart": 0.0,
      "originalEnd": 10.0,
      "trimMinStart": 0.0,
      "trimMaxEnd": 10.0,
      "speed": 1.5
    }
  ],)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"(  "zoomSegments": [
    {
      "id": "auto-zoom-1-2",
      "startTime": 1.0,
      "endTime": 2.5,
      "zoomLevel": 2.0,
      "transitionOutDuration": 0.25,
      "targetMode": "manual",
      "focusPoint": {
        "x": 0.1234,
        "y": 1e-7
      }
    }
  ],)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"motionBlurStrength\": 0.5,\n    \"customCursorImage\": \"hand.svg\"\n  }"), std::string::npos);
  EXPECT_NE(text.find("\"scrubAudioEnabled\": false,\n    \"timelineHeight\": 140.0\n  }"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\"musicTracks\": [],\n  \"timelineZoom\": 120.0\n}"));

  // What is written reads back as the same state.
  auto back = VideoEditorState::deserialize(Json::parse(state_text(s, true)));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
}

TEST(VideoEditorState, ReadsLenientlyAndKeepsValuesAsGiven) {
  auto s = read(R"({"version": 7, "unknown": {"x": 1}, "cursorStyle": {"size": 40, "other": "y"},
                    "exportSettings": {"frameRate": "25", "format": "GIF"},
                    "customCursorImage": "ignored at the top",
                    "wallpaper": {"gradient": {"id": "x", "foo": [1, 2]}, "aspectRatio": "16:9"},
                    "recordingType": null, "timelineZoom": null})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->version, 7u);
  EXPECT_EQ(s->cursor_style.size, 40.0);
  CursorStyle expected_cursor;
  expected_cursor.size = 40;
  EXPECT_EQ(s->cursor_style, expected_cursor);
  EXPECT_EQ(s->export_settings.frame_rate, "25");
  EXPECT_EQ(s->export_settings.format, "GIF");  // coerced only by normalize, later
  ASSERT_TRUE(s->wallpaper.gradient);
  EXPECT_EQ(s->wallpaper.gradient->dump(), R"({"id":"x","foo":[1,2]})");
  EXPECT_EQ(s->wallpaper.aspect_ratio->dump(), R"("16:9")");
  EXPECT_FALSE(s->recording_type);
  EXPECT_FALSE(s->timeline_zoom);
  const std::string text = state_text(*s, false);
  EXPECT_NE(text.find("\"version\": 7,"), std::string::npos);
  EXPECT_NE(text.find("\"gradient\": {\n      \"id\": \"x\",\n      \"foo\": [\n        1,\n        2\n      ]\n    }"),
            std::string::npos)
      << text;

  auto image = read(R"({"cursorStyle": {"customCursorImage": null}})");
  ASSERT_TRUE(image);
  EXPECT_FALSE(image->cursor_style.custom_cursor_image);
  EXPECT_EQ(state_text(*image, false).find("customCursorImage"), std::string::npos);
}

TEST(VideoEditorState, AWrongValueAnywhereRejectsTheWholeFile) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"exportSettings": {"frameRate": 30}})", "invalid type: integer `30`, expected a string"},
      {R"({"version": 2.5})", "invalid type: floating point `2.5`, expected u32"},
      {R"({"version": 2.0})", "expected u32"},
      {R"({"version": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"version": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"cursorStyle": null})", "invalid type: null, expected struct CursorStyle"},
      {R"({"cursorStyle": "x"})", "invalid type: string \"x\", expected struct CursorStyle"},
      {R"({"segments": {}})", "invalid type: map, expected a sequence"},
      {R"({"segments": [{"id": "a", "originalStart": 0}]})", "missing field `originalEnd`"},
      {R"({"zoomSegments": [{"id": "z", "startTime": 0, "endTime": 1, "focusPoint": {"x": 1}}]})",
       "missing field `y`"},
      {R"({"ui": {"sidebarOpen": "yes"}})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"savedAt": null})", "invalid type: null, expected a string"},
      {R"({"drawingSegments": [{"id": "d", "startTime": 0, "endTime": 1, "annotations": {}}]})", "invalid type"},
      {R"([])", ""},  // an array is read by position: an empty one is the default state
      {R"(3)", "invalid type: integer `3`, expected struct VideoEditorState"},
  };
  for (const auto& c : cases) {
    auto s = read(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(s) << c.text;
      continue;
    }
    ASSERT_FALSE(s) << c.text;
    EXPECT_NE(s.error().find(c.error), std::string::npos) << c.text << " -> " << s.error();
  }
}

TEST(VideoEditorState, CameraIsShownInsideItsSpansAfterTheLeadIn) {
  VideoEditorState s;
  s.camera_segments = {{"c", 2.0, 5.0}};
  struct Case {
    double p, lead_in;
    bool shown;
  } cases[] = {{2.0, 0, true}, {4.999, 0, true}, {5.0, 0, false}, {1.9, 0, false},
               {3.0, 1.0, true}, {6.0, 1.0, false}, {0.5, 1.0, false}};
  for (const auto& c : cases) EXPECT_EQ(VideoEditorState::camera_segment_at(s, c.p, c.lead_in), c.shown) << c.p;
  s.camera_style.visible = false;
  EXPECT_FALSE(VideoEditorState::camera_segment_at(s, 3.0, 0));
}

TEST(StateFile, SavesIntoAnExistingBundleOnly) {
  marvokel::test::TempTree tree;
  const fs::path bundle = tree / "Demo.marvokel";
  VideoEditorState s;
  EXPECT_FALSE(save_state(bundle, s, false));  // no folder: nothing written
  EXPECT_FALSE(fs::exists(bundle));

  fs::create_directories(bundle);
  ASSERT_TRUE(save_state(bundle / "recording.mov", s, false));
  EXPECT_EQ(files::read_file(bundle / "state.json").value(), kDefaultStateText);
  // Only state.json is left behind: the temporary file was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(bundle), fs::directory_iterator()), 1);

  // Beside a plain video the file is <stem>.state.json.
  ASSERT_TRUE(save_state(tree / "Clip.mov", s, true));
  EXPECT_TRUE(fs::exists(tree / "Clip.state.json"));
}

TEST(StateFile, NonFiniteNumbersAreNotWrittenAtAll) {
  // Broken or stand-in files here are logged as the errors they are.
  test::AllowLoggedErrors expected_errors;
  marvokel::test::TempTree tree;
  const fs::path bundle = tree / "Demo.marvokel";
  fs::create_directories(bundle);
  ASSERT_TRUE(save_state(bundle, VideoEditorState{}, false));
  VideoEditorState s;
  s.cursor_style.size = std::numeric_limits<double>::quiet_NaN();
  marvokel::test::StderrCapture log;
  EXPECT_FALSE(save_state(bundle, s, false));
  EXPECT_NE(log.text().find("[video-editor] failed to serialize state: "), std::string::npos);
  EXPECT_EQ(files::read_file(bundle / "state.json").value(), kDefaultStateText);  // the old file stays
}

TEST(StateFile, LoadGivesTheDefaultStateOnEveryFailure) {
  // Broken or stand-in files here are logged as the errors they are.
  test::AllowLoggedErrors expected_errors;
  marvokel::test::TempTree tree;
  const fs::path bundle = tree / "Demo.marvokel";
  fs::create_directories(bundle);
  struct Case {
    const char* name;
    std::optional<std::string> content;
    bool logged;
  } cases[] = {
      {"missing", std::nullopt, false},
      {"not UTF-8", std::string("{\"savedAt\": \"\xff\"}"), false},
      {"not JSON", std::string("{\"version\": 2"), true},
      {"rejected", std::string(R"({"version": 2.5, "cameraSegments": []})"), true},
      {"trailing text", std::string("{} x"), true},
  };
  for (const auto& c : cases) {
    fs::remove(bundle / "state.json");
    if (c.content) {
      ASSERT_TRUE(files::write_new_file(bundle / "state.json", *c.content));
    }
    marvokel::test::StderrCapture log;
    LoadedState loaded = load_state(bundle);
    EXPECT_EQ(loaded.state, VideoEditorState{}) << c.name;
    EXPECT_FALSE(loaded.had_camera_segments) << c.name;
    const std::string expected_line = "[video-editor] failed to parse " + (bundle / "state.json").string() + ": ";
    EXPECT_EQ(log.text().find(expected_line) != std::string::npos, c.logged) << c.name << ": " << log.text();
  }
}

TEST(StateFile, LoadTakesTheLaterOfTwoKeysAndNotesTheCameraTrack) {
  marvokel::test::TempTree tree;
  const fs::path bundle = tree / "Demo.marvokel";
  fs::create_directories(bundle);
  ASSERT_TRUE(files::write_new_file(bundle / "state.json",
                                    R"({"savedAt": "a", "cameraSegments": [], "savedAt": "b"})"));
  LoadedState loaded = load_state(bundle / "recording.mov");
  EXPECT_EQ(loaded.state.saved_at, "b");
  EXPECT_TRUE(loaded.had_camera_segments);
}

TEST(StateFile, SavedAtUsesTheFewestFractionDigitsAndAnExplicitOffset) {
  using namespace std::chrono;
  const sys_seconds base = sys_days{year{2025} / 3 / 4} + hours{9} + minutes{15} + seconds{2};
  struct Case {
    nanoseconds fraction;
    const char* text;
  } cases[] = {
      {nanoseconds{0}, "2025-03-04T09:15:02+00:00"},
      {milliseconds{120}, "2025-03-04T09:15:02.120+00:00"},
      {microseconds{123456}, "2025-03-04T09:15:02.123456+00:00"},
      {nanoseconds{1}, "2025-03-04T09:15:02.000000001+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(saved_at_text(base + c.fraction), c.text);
}

}  // namespace
}  // namespace marvokel::model
