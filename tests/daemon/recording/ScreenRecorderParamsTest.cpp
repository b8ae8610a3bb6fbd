#include "daemon/recording/ScreenRecorderParams.h"

#include <gtest/gtest.h>

namespace marvokel::daemon {
namespace {

using json::Json;
using protocol::Params;

std::optional<Params> paramsOf(const std::string& text) {
  Params params;
  const Json parsed = Json::parse(text);
  for (const auto& [key, value] : parsed.items()) params[key] = protocol::AnyCodable(value);
  return params;
}

TEST(StartParamsTest, ChecksInOrderAndAnswersTheFirstFailure) {
  struct Case {
    const char* extra;    // members added to {"outputPath": "/r.mov"}
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"("x": 10.5, "y": 0, "width": 5, "height": 5)", "x has an invalid value"},
      {R"("x": 3000000000, "y": 0, "width": 5, "height": 5)", "x has an invalid value"},
      {R"("x": -50, "y": 0, "width": 5, "height": 5)", nullptr},
      {R"("x": 30.0, "y": 0, "width": 5, "height": 5)", nullptr},
      {R"("y": "1")", "y has an invalid value"},
      {R"("x": 1, "y": 2, "width": 3, "height": null)", "x, y, width and height must be provided together"},
      {R"("x": null, "y": null, "width": null, "height": null)", nullptr},
      {R"("x": 0, "y": 0, "width": 0, "height": 5)", "width and height must be positive"},
      {R"("x": 0, "y": 0, "width": 5, "height": -1)", "width and height must be positive"},
      {R"("frameRate": 0)", "frameRate must be between 1 and 240"},
      {R"("frameRate": -1)", "frameRate must be between 1 and 240"},
      {R"("frameRate": 241)", "frameRate must be between 1 and 240"},
      {R"("frameRate": 1)", nullptr},
      {R"("frameRate": 240)", nullptr},
      {R"("frameRate": null)", "frameRate has an invalid value"},
      {R"("frameRate": 29.97)", "frameRate has an invalid value"},
      {R"("windowId": 0)", "windowId has an invalid value"},
      {R"("windowId": 4294967296)", "windowId has an invalid value"},
      {R"("windowId": 4294967295)", nullptr},
      {R"("displayId": 0)", nullptr},
      {R"("displayId": -1)", "displayId has an invalid value"},
      {R"("excludedWindowIds": [12, 0])", "excludedWindowIds has an invalid value"},
      {R"("excludedWindowIds": "12")", "excludedWindowIds has an invalid value"},
      {R"("excludedWindowIds": [])", nullptr},
      {R"("excludedWindowIds": null)", nullptr},
      {R"("micEnabled": null)", "micEnabled has an invalid value"},
      {R"("includeAudio": 1)", "includeAudio has an invalid value"},
      {R"("micDeviceId": null)", nullptr},
      {R"("iosDeviceName": 4)", "iosDeviceName has an invalid value"},
      // Only the first bad key in the check order is reported.
      {R"("micEnabled": 3, "frameRate": "x", "x": "a")", "x has an invalid value"},
      {R"("micEnabled": 3, "frameRate": "x")", "frameRate has an invalid value"},
      {R"("cameraDeviceId": 1, "keyboardEnabled": "yes")", "keyboardEnabled has an invalid value"},
      {R"("unknownKey": [1, 2])", nullptr},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(R"({"outputPath": "/r.mov", )") + c.extra + "}";
    const auto parsed = parseStartParams(paramsOf(text));
    if (c.message) {
      ASSERT_FALSE(parsed.has_value()) << text;
      EXPECT_EQ(parsed.error(), c.message) << text;
    } else {
      EXPECT_TRUE(parsed.has_value()) << text << ": " << (parsed ? "" : parsed.error());
    }
  }
}

TEST(StartParamsTest, OutputPathComesFirst) {
  EXPECT_EQ(parseStartParams(std::nullopt).error(), "start requires params");
  EXPECT_EQ(parseStartParams(paramsOf("{}")).error(), "outputPath is required");
  EXPECT_EQ(parseStartParams(paramsOf(R"({"outputPath": 5, "x": 0.5})")).error(), "outputPath is required");
  // Relative to the daemon's working folder, or cut short by a NUL where the
  // file system reads it: refused before any other member.
  EXPECT_EQ(parseStartParams(paramsOf(R"({"outputPath": "", "x": 0.5})")).error(),
            R"(outputPath: invalid value: string "", expected an absolute path)");
  EXPECT_EQ(parseStartParams(paramsOf(R"({"outputPath": "movies/r.mov"})")).error(),
            R"(outputPath: invalid value: string "movies/r.mov", expected an absolute path)");
  EXPECT_EQ(parseStartParams(paramsOf(R"({"outputPath": "/tmp/r.mov\u0000/x.mov"})")).error(),
            R"(outputPath: invalid value: string "/tmp/r.mov\u0000/x.mov", expected an absolute path)");
}

TEST(StartParamsTest, BuildsTheConfigWithDefaults) {
  const auto defaults = parseStartParams(paramsOf(R"({"outputPath": "/r.mov", "micDeviceName": null})"));
  ASSERT_TRUE(defaults);
  RecordingConfig expected;
  expected.outputPath = "/r.mov";
  EXPECT_EQ(*defaults, expected);

  const auto full = parseStartParams(paramsOf(R"({
      "outputPath": "/b/recording.mov", "x": -5, "y": 6, "width": 700, "height": 500,
      "displayId": 4294967295, "windowId": 9, "excludedWindowIds": [3, 4294967295],
      "includeAudio": false, "micEnabled": true, "micDeviceId": "m", "micDeviceName": "Mic",
      "cameraEnabled": true, "cameraDeviceId": "c", "cameraDeviceName": "Cam", "keyboardEnabled": true,
      "frameRate": 30, "iosDeviceId": "", "iosDeviceName": "Phone"})"));
  ASSERT_TRUE(full);
  const RecordingConfig want{-5,   6,    700,  500,  4294967295u, 9u,    {3, 4294967295},   false, true, "m",
                             "Mic", true, "c",  "Cam", true,        30,    "/b/recording.mov", "",    "Phone"};
  EXPECT_EQ(*full, want);
  EXPECT_TRUE(full->isIOSDeviceRecording());
}

TEST(DeviceSwitchParamsTest, EnabledIsRequiredAndDeviceKeysMustBeText) {
  struct Case {
    std::optional<std::string> params;
    bool withDevice;
    const char* message;
  };
  const Case cases[] = {
      {std::nullopt, false, "enabled is required"},
      {"{}", false, "enabled is required"},
      {R"({"enabled": "true"})", true, "enabled is required"},
      {R"({"enabled": null})", false, "enabled is required"},
      {R"({"enabled": true, "deviceId": 5})", true, "deviceId has an invalid type"},
      {R"({"enabled": true, "deviceName": false})", true, "deviceName has an invalid type"},
      {R"({"enabled": true, "deviceId": 5})", false, nullptr},  // ignored outside setMicrophone
      {R"({"enabled": false, "deviceId": null})", true, nullptr},
  };
  for (const auto& c : cases) {
    const auto parsed = parseDeviceSwitchParams(c.params ? paramsOf(*c.params) : std::nullopt, c.withDevice);
    const std::string label = c.params.value_or("(none)");
    if (c.message) {
      ASSERT_FALSE(parsed) << label;
      EXPECT_EQ(parsed.error(), c.message) << label;
    } else {
      EXPECT_TRUE(parsed) << label;
    }
  }
  const auto mic = parseDeviceSwitchParams(paramsOf(R"({"enabled": true, "deviceName": "USB"})"), true);
  ASSERT_TRUE(mic);
  EXPECT_TRUE(mic->enabled);
  EXPECT_EQ(mic->deviceId, std::nullopt);
  EXPECT_EQ(mic->deviceName, "USB");
}

}  // namespace
}  // namespace marvokel::daemon
