#include <gtest/gtest.h>

#include "app/video/recorder/SideFiles.h"
#include "common/files/FileIo.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::recorder {
namespace {

namespace fs = std::filesystem;

TEST(CursorData, EmptyObjectIsAnEmptyTrack) {
  auto data = read_cursor_data("{}");
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(*data, CursorData{});
}

TEST(CursorData, EventsByKeyOrByPosition) {
  struct Case {
    const char* event;
    CursorEvent expected;
  } cases[] = {
      {R"([1.5, 0.25, 0.75, "down", "left"])", {1.5, 0.25, 0.75, "down", "left", std::nullopt, std::nullopt}},
      {R"({"x": 1, "y": 0, "type": "move", "button": null, "cursor": "iBeam", "extra": [1]})",
       {0, 1.0, 0, "move", std::nullopt, std::nullopt, "iBeam"}},
      {R"({"type": "scroll", "scrollDelta": {"x": 3}})", {0, 0, 0, "scroll", std::nullopt, ScrollDelta{3, 0}, std::nullopt}},
      {R"({"scrollDelta": null, "timestamp": 2})", {2, 0, 0, "", std::nullopt, std::nullopt, std::nullopt}},
      {R"([])", {}},
  };
  for (const auto& c : cases) {
    auto data = read_cursor_data(std::string(R"({"events": [)") + c.event + "]}");
    ASSERT_TRUE(data) << c.event << ": " << data.error();
    ASSERT_EQ(data->events.size(), 1u);
    EXPECT_EQ(data->events[0], c.expected) << c.event;
  }
}

TEST(CursorData, AreaAndMetaWithDefaults) {
  auto data = read_cursor_data(
      R"({"meta": {"startTime": "2025-03-04T09:15:02Z", "sampleRate": 60}, "recordingArea": [1920], "events": []})");
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->recording_area, (Size{1920, 0}));
  EXPECT_EQ(data->meta, (RecordingMeta{"2025-03-04T09:15:02Z", 0, 60}));
}

TEST(CursorData, BadTextFailsAsAWhole) {
  const char* cases[] = {
      R"({"events": [{"timestamp": 1, "timestamp": 2}]})",  // a key twice in one object
      R"({"events": []}x)",                                 // stray text after the document
      R"({"events": [{"x": "1"}]})",                        // text where a number belongs
      R"({"events": [{"type": 3}]})",                       // a number where text belongs
      R"({"events": [{"button": 1}]})",
      R"({"events": [5]})",                                 // neither object nor array
      R"({"events": {}})",
      R"({"recordingArea": null})",                         // not optional: null is wrong
      R"({"events": [[0, 0, 0, "move", null, null, null, "extra"]]})",
      R"([{}, [], {}, 4])",
      "",
  };
  for (const char* text : cases) EXPECT_FALSE(read_cursor_data(text)) << text;
}

TEST(CursorData, LoadReadsTheRecordingsMemberAndLogsOnlyParseErrors) {
  test::AllowLoggedErrors expected_errors;
  marvokel::test::TempTree tree;
  const fs::path bundle = tree / "Demo.marvokel";
  fs::create_directories(bundle);
  {
    marvokel::test::StderrCapture log;
    EXPECT_FALSE(load_cursor_data(bundle));  // missing: silent
    ASSERT_TRUE(files::write_new_file(bundle / "cursor.json", "{\"events\": [], \"meta\": {\"startTime\": \"\xc3\"}}"));
    EXPECT_FALSE(load_cursor_data(bundle));  // not UTF-8: silent
    EXPECT_EQ(log.text(), "");
  }
  fs::remove(bundle / "cursor.json");
  ASSERT_TRUE(files::write_new_file(bundle / "cursor.json", R"({"events": [{"timestamp": 1, "timestamp": 2}]})"));
  {
    marvokel::test::StderrCapture log;
    EXPECT_FALSE(load_cursor_data(bundle / "recording.mov"));
    const std::string prefix = "[video] failed to parse " + (bundle / "cursor.json").string() + ": ";
    EXPECT_EQ(log.text().find(prefix), 0u) << log.text();
    EXPECT_EQ(log.text().find(prefix, 1), std::string::npos);  // once
  }
  fs::remove(bundle / "cursor.json");
  ASSERT_TRUE(files::write_new_file(bundle / "cursor.json", R"({"events": [[0.5, 0.1, 0.2, "move"]]})"));
  auto data = load_cursor_data(bundle);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->events.at(0).timestamp, 0.5);

  // Beside a plain video the track is <stem>.cursor.json.
  ASSERT_TRUE(files::write_new_file(tree / "Clip.cursor.json", "{}"));
  EXPECT_TRUE(load_cursor_data(tree / "Clip.mov"));
}

// What a recorder killed mid-recording leaves: the head, whole event lines and
// a line it did not finish; no meta block. Read up to the last whole event,
// lasting until then, with a line saying so.
TEST(CursorData, AFileCutShortIsReadUpToItsLastWholeEvent) {
  marvokel::test::TempTree tree;
  const fs::path bundle = tree / "Killed.marvokel";
  fs::create_directories(bundle);
  ASSERT_TRUE(files::write_new_file(bundle / "cursor.json",
                                    "{\n  \"recordingArea\": {\n    \"width\": 1920,\n    \"height\": 1080\n  },\n"
                                    "  \"events\": [\n"
                                    "    {\"timestamp\":0.000,\"x\":0.5000,\"y\":0.5000,\"type\":\"move\",\"cursor\":\"arrow\"},\n"
                                    "    {\"timestamp\":4.012,\"x\":0.2500,\"y\":0.7500,\"type\":\"down\",\"button\":\"left\"},\n"
                                    "    {\"timestamp\":4.130,\"x\":0.25"));
  marvokel::test::StderrCapture log;
  const auto data = load_cursor_data(bundle);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->recording_area, (Size{1920, 1080}));
  ASSERT_EQ(data->events.size(), 2u);
  EXPECT_EQ(data->events[1].button, "left");
  EXPECT_EQ(data->meta.duration, 4.012);
  EXPECT_EQ(log.text(), "[video] " + (bundle / "cursor.json").string() + " was cut short: read up to its last whole record\n");
}

TEST(CursorData, WrittenFormLeavesOutAbsentFieldsAndKeepsFractions) {
  CursorData data;
  data.recording_area = {1920, 1080};
  data.events = {{0.5, 0.25, 1, "down", "left", std::nullopt, "arrow"},
                 {1, 0, 0, "scroll", std::nullopt, ScrollDelta{0, -3}, std::nullopt}};
  data.meta = {"2025-03-04T09:15:02Z", 12, 60};
  const std::string text = write_cursor_data(data);
  EXPECT_EQ(text, R"({
  "recordingArea": {
    "width": 1920.0,
    "height": 1080.0
  },
  "events": [
    {
      "timestamp": 0.5,
      "x": 0.25,
      "y": 1.0,
      "type": "down",
      "button": "left",
      "cursor": "arrow"
    },
    {
      "timestamp": 1.0,
      "x": 0.0,
      "y": 0.0,
      "type": "scroll",
      "scrollDelta": {
        "x": 0.0,
        "y": -3.0
      }
    }
  ],
  "meta": {
    "startTime": "2025-03-04T09:15:02Z",
    "duration": 12.0,
    "sampleRate": 60.0
  }
})");
  EXPECT_EQ(read_cursor_data(text).value(), data);
}

TEST(CameraMeta, MissingKeysDefaultAndAnEmptyRangeListIsKept) {
  auto only_name = read_camera_meta(R"({"deviceName": "FaceTime HD", "syncOffsetMs": 12, "synced": true})");
  ASSERT_TRUE(only_name) << only_name.error();
  CameraRecordingMeta expected;
  expected.device_name = "FaceTime HD";
  EXPECT_EQ(*only_name, expected);
  EXPECT_FALSE(only_name->visible_ranges);

  auto empty = read_camera_meta(R"({"visibleRanges": []})");
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->visible_ranges);
  EXPECT_TRUE(empty->visible_ranges->empty());

  auto null_ranges = read_camera_meta(R"({"visibleRanges": null})");
  ASSERT_TRUE(null_ranges);
  EXPECT_FALSE(null_ranges->visible_ranges);

  auto full = read_camera_meta(
      R"({"deviceId": "usb-1", "width": 1280, "height": 720.0, "duration": 3.5, "startTime": "t", "frameRate": 30,
          "visibleRanges": [{"start": 0, "end": 1.5}, [2, 3]]})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->device_id, "usb-1");
  EXPECT_EQ(full->width, 1280.0);
  EXPECT_EQ(full->frame_rate, 30.0);
  EXPECT_EQ(*full->visible_ranges, (std::vector<CameraVisibleRange>{{0, 1.5}, {2, 3}}));
}

TEST(CameraMeta, WrongTypesAndDuplicatesFail) {
  const char* cases[] = {
      R"({"width": "1280"})",
      R"({"deviceId": null})",
      R"({"visibleRanges": [{"start": "0"}]})",
      R"({"visibleRanges": {}})",
      R"({"deviceName": "a", "deviceName": "b"})",
      R"("meta")",
  };
  for (const char* text : cases) EXPECT_FALSE(read_camera_meta(text)) << text;
}

}  // namespace
}  // namespace marvokel::recorder
