// The Devices page's pickers, level meter and microphone-level listener.
#include <gtest/gtest.h>

#include "app/state/ActivityFlags.h"
#include "app/windows/settings/Devices.h"
#include "app/windows/settings/SettingsWindow.h"
#include "common/json/Json.h"

namespace marvokel::settings {
namespace {

std::vector<std::string> labels(const DevicePicker& picker) {
  std::vector<std::string> out;
  for (const auto& option : picker.options) out.push_back(option.label);
  return out;
}

TEST(DevicePicker, DefaultEntryListedDevicesAndAnUnavailableSavedOne) {
  daemon::MediaDeviceLists lists;
  lists.microphones = {{"mic-1", "USB Mic"}, {"mic-2", "  "}};
  lists.default_microphone_id = "mic-1";
  lists.cameras = {{"cam-1", ""}};
  config::SettingsConfig s;
  s.recording.selected_mic_id = "gone";
  s.recording.selected_mic_name = " Desk Mic ";

  const auto mic = device_picker(lists, false, s);
  EXPECT_EQ(labels(mic), (std::vector<std::string>{"System Default (USB Mic)", "USB Mic", "mic-2",
                                                   "Desk Mic (unavailable)"}));
  EXPECT_EQ(mic.selected, "gone");
  EXPECT_EQ(mic.options.back().value, "gone");
  EXPECT_EQ(mic.labels.count("gone"), 0u);
  EXPECT_EQ(mic.labels.at("mic-2"), "  ");  // as reported

  s.recording.selected_mic_name.reset();
  EXPECT_EQ(device_picker(lists, false, s).options.back().label, "Unknown device (unavailable)");

  // A camera without a label is offered under its id; the default names no
  // device when its label is blank or it is not listed.
  const auto camera = device_picker(lists, true, s);
  EXPECT_EQ(labels(camera), (std::vector<std::string>{"System Default", "cam-1"}));
  EXPECT_EQ(camera.selected, "");
  lists.default_microphone_id = "mic-2";
  EXPECT_EQ(device_picker(lists, false, s).options.front().label, "System Default");
  EXPECT_EQ(labels(device_picker(std::nullopt, false, config::SettingsConfig{})),
            (std::vector<std::string>{"System Default"}));
}

TEST(LevelMeter, LitSegmentsRoundHalfAwayAndStayInRange) {
  const std::vector<std::pair<float, int>> cases = {{0.5f, 16}, {1.0f, 32}, {0.01f, 0},  {0.016f, 1},
                                                    {1.7f, 32}, {-0.2f, 0}, {NAN, 0}};
  for (const auto& [level, lit] : cases) EXPECT_EQ(lit_segments(level), lit) << level;
}

TEST(MicLevelListener, StoresClampedLevelsOnlyWhileTheTestRuns) {
  auto& running = settings_window::mic_test_running();
  running.store(true);
  const std::vector<std::pair<json::Json, float>> cases = {
      {json::Json{{"level", 0.25}}, 0.25f}, {json::Json{{"level", 1.7}}, 1.0f}, {json::Json{{"level", -0.2}}, 0.0f},
      {json::Json{{"level", 0.5}}, 0.5f},   {json::Json::object(), 0.0f},       {json::Json{{"level", "x"}}, 0.0f}};
  for (const auto& [data, stored] : cases) {
    on_mic_level("media-devices:mic-level", data);
    EXPECT_FLOAT_EQ(mic_level(), stored) << data.dump();
  }
  on_mic_level("media-devices:mic-level", json::Json{{"level", 0.75}});
  on_mic_level("media-devices:other", json::Json{{"level", 0.1}});
  EXPECT_FLOAT_EQ(mic_level(), 0.75f);
  running.store(false);
  on_mic_level("media-devices:mic-level", json::Json{{"level", 0.3}});
  EXPECT_FLOAT_EQ(mic_level(), 0.75f);
}

}  // namespace
}  // namespace marvokel::settings
