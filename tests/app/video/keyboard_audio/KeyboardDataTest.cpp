#include <gtest/gtest.h>

#include <fstream>

#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/video/project/ProjectPaths.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::keyboard_audio {
namespace {

TEST(KeyboardData, ReadsEventsAndMeta) {
  auto data = parse_keyboard_data(R"({
    "events": [
      {"timestamp": 1.5, "key": "a", "keyCode": 38, "modifiers": ["cmd", "shift"], "type": "down", "extra": 1},
      {"timestamp": 1.6, "type": "up"},
      {}
    ],
    "meta": {"startTime": "2026-01-01T00:00:00Z", "duration": 12, "sampleRate": 60, "platform": null},
    "unknown": true
  })");
  ASSERT_TRUE(data) << data.error();
  ASSERT_EQ(data->events.size(), 3u);
  EXPECT_EQ(data->events[0], (KeyboardKeyEvent{1.5, "a", 38, {"cmd", "shift"}, "down"}));
  EXPECT_EQ(data->events[1].type, "up");
  EXPECT_EQ(data->events[2], KeyboardKeyEvent{}) << "missing keys read as defaults";
  EXPECT_EQ(data->meta.duration, 12);
  EXPECT_FALSE(data->meta.platform);
  EXPECT_EQ(parse_keyboard_data("{}").value(), KeyboardData{});
}

TEST(KeyboardData, RejectsWrongTypesAndRepeatedKeys) {
  const char* bad[] = {
      R"({"events": [{"timestamp": "soon"}]})",
      R"({"events": {}})",
      R"({"events": [{"modifiers": [1]}]})",
      R"({"meta": {"duration": 1, "duration": 2}})",
      R"({"events": []} trailing)",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_keyboard_data(text)) << text;
}

TEST(KeyboardData, LoadsFromTheBundle) {
  test::AllowLoggedErrors expected_errors;
  test::TempTree tree;
  const auto bundle = tree / "take.marvokel";
  std::filesystem::create_directories(bundle);
  {
    test::StderrCapture capture;
    EXPECT_FALSE(load_keyboard_data(bundle));
    EXPECT_EQ(capture.text(), "") << "a missing file is silent";
  }
  std::ofstream(project::keys_data_path(bundle)) << R"({"events":[{"timestamp":2,"type":"down"}]})";
  auto data = load_keyboard_data(bundle);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->events.at(0).timestamp, 2);

  std::ofstream(project::keys_data_path(bundle)) << R"({"events": 5})";
  test::StderrCapture capture;
  EXPECT_FALSE(load_keyboard_data(bundle));
  EXPECT_NE(capture.text().find("[video] failed to parse " + project::keys_data_path(bundle).string() + ": "),
            std::string::npos)
      << capture.text();
}

// A recorder killed mid-recording leaves keys.json without its end: the keys
// written whole are read; a file killed before its first key reads as empty.
TEST(KeyboardData, AFileCutShortIsReadUpToItsLastWholeKey) {
  test::TempTree tree;
  const auto bundle = tree / "killed.marvokel";
  std::filesystem::create_directories(bundle);
  std::ofstream(project::keys_data_path(bundle)) << "{\n  \"events\": [\n";
  auto data = load_keyboard_data(bundle);
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->events.empty());
  EXPECT_EQ(data->meta.duration, 0);

  std::ofstream(project::keys_data_path(bundle))
      << "{\n  \"events\": [\n"
         "    {\"timestamp\":2.250,\"key\":\"S\",\"keyCode\":1,\"modifiers\":[\"command\",\"shift\"],\"type\":\"down\"},\n"
         "    {\"timestamp\":2.331,\"key\":\"S\",\"keyCode\":1,\"modifiers\":[\"comm";
  data = load_keyboard_data(bundle);
  ASSERT_TRUE(data);
  ASSERT_EQ(data->events.size(), 1u);
  EXPECT_EQ(data->events[0].modifiers, (std::vector<std::string>{"command", "shift"}));
  EXPECT_EQ(data->events[0].type, "down");
  EXPECT_EQ(data->meta.duration, 2.25);
}

}  // namespace
}  // namespace marvokel::keyboard_audio
