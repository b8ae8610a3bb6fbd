#include "daemon/recording/RecordingRecords.h"

#include <gtest/gtest.h>

namespace marvokel::daemon {
namespace {

TEST(RecordingConfigTest, AreaWindowAndIOSDeviceSelection) {
  RecordingConfig area;
  area.x = -50;
  area.y = 10;
  area.width = 640;
  area.height = 480;
  area.windowID = 77;
  // A window id makes it a window recording, but the four area values still make an area.
  EXPECT_TRUE(area.isAreaRecording());
  EXPECT_EQ(area.captureRect(), (RecordingRect{-50, 10, 640, 480}));

  RecordingConfig partial = area;
  partial.height.reset();
  EXPECT_FALSE(partial.isAreaRecording());
  EXPECT_EQ(partial.captureRect(), std::nullopt);

  RecordingConfig nameOnly;
  nameOnly.iosDeviceName = "iPhone";
  EXPECT_FALSE(nameOnly.isIOSDeviceRecording());
  RecordingConfig emptyId;
  emptyId.iosDeviceId = "";
  EXPECT_TRUE(emptyId.isIOSDeviceRecording());
}

TEST(RecordingConfigTest, DefaultsOfAnAbsentParameter) {
  const RecordingConfig config;
  EXPECT_TRUE(config.includeAudio);
  EXPECT_FALSE(config.micEnabled);
  EXPECT_FALSE(config.cameraEnabled);
  EXPECT_FALSE(config.keyboardEnabled);
  EXPECT_EQ(config.frameRate, 60);
  EXPECT_TRUE(config.excludedWindowIDs.empty());
  EXPECT_EQ(config.displayID, std::nullopt);
}

TEST(RecordingResultTest, RecordingWithoutSideDevicesHasNoTheirPaths) {
  const RecordingResult result{"/r/recording.mov", "/r/cursor.json", std::nullopt, false, std::nullopt,
                               "/r/system.m4a", std::nullopt, 2.5};
  EXPECT_EQ(result.cameraPath, std::nullopt);
  EXPECT_EQ(result.keysPath, std::nullopt);
  EXPECT_EQ(result.micAudioPath, std::nullopt);
  EXPECT_FALSE(result.cameraTrackMissing);
}

TEST(RecorderStateTest, WireTextRoundTripsAndIsCaseSensitive) {
  for (const auto state : {RecorderState::idle, RecorderState::recording, RecorderState::paused}) {
    EXPECT_EQ(recorderStateFromRaw(rawValue(state)), state);
  }
  EXPECT_EQ(rawValue(RecorderState::paused), "paused");
  for (const char* text : {"Recording", "stopped", "", "idle "}) {
    EXPECT_EQ(recorderStateFromRaw(text), std::nullopt) << text;
  }
}

TEST(RecorderErrorTest, CodesAndDescriptions) {
  struct Case {
    RecorderError error;
    const char* code;
    const char* description;
  };
  const Case cases[] = {
      {RecorderError::invalidState("Cannot pause: recorder is idle"), "INVALID_STATE", "Cannot pause: recorder is idle"},
      {RecorderError::configuration("No microphone found"), "CONFIGURATION_ERROR", "No microphone found"},
      {RecorderError::capture("Asset writer error: disk full"), "CAPTURE_ERROR", "Asset writer error: disk full"},
      {RecorderError::notRecording(), "NOT_RECORDING", "Not currently recording"},
      {RecorderError::alreadyRecording(), "ALREADY_RECORDING", "Already recording"},
      {RecorderError::targetClosed(), "TARGET_CLOSED", "The recorded window was closed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(c.error.errorDescription(), c.description);
    EXPECT_EQ(RecorderFailure(c.error).description(), c.description);
  }
  EXPECT_EQ(RecorderFailure(PlatformFailure{"x", 3, "broken pipe"}).description(), "broken pipe");
}

TEST(RecorderErrorTest, StreamFailureMapsAVanishedTargetOnlyForWindowRecordings) {
  const RecorderFailure gone =
      PlatformFailure{std::string(screenStreamErrorDomain), screenStreamTargetGoneCode, "no capture source"};
  const RecorderFailure otherCode = PlatformFailure{std::string(screenStreamErrorDomain), -3817, "stopped"};
  const RecorderFailure otherDomain = PlatformFailure{"pulse", screenStreamTargetGoneCode, "pulse error"};
  const RecorderFailure own = RecorderError::capture("Frame error");

  EXPECT_EQ(RecorderError::streamFailure(gone, true), RecorderFailure(RecorderError::targetClosed()));
  EXPECT_EQ(RecorderError::streamFailure(gone, false), gone);
  for (const auto& failure : {otherCode, otherDomain, own}) {
    EXPECT_EQ(RecorderError::streamFailure(failure, true), failure);
    EXPECT_EQ(RecorderError::streamFailure(failure, false), failure);
  }
}

}  // namespace
}  // namespace marvokel::daemon
