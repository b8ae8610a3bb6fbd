#include "daemon/recording/IOSDeviceRecorder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/files/FileIo.h"
#include "support/FakeMediaWriter.h"
#include "support/FakeMicrophoneSystem.h"
#include "support/MediaProbes.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/SyntheticCamera.h"
#include "support/SyntheticMuxedDevice.h"
#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

using media::MediaTime;
namespace fs = std::filesystem;

using test::media_time;

TEST(PickIOSDeviceTest, RulesInOrder) {
  const std::vector<MuxedDevice> ipads{{"a", "Office iPad"}, {"b", "iPad"}};
  const auto pick = [&](const std::vector<MuxedDevice>& devices, std::string id, std::optional<std::string> name) {
    const auto found = pickIOSDevice(devices, id, name);
    return found ? std::optional(found->uniqueID) : std::nullopt;
  };
  EXPECT_EQ(pick(ipads, "x", "iPad"), "b") << "exact name";
  EXPECT_EQ(pick(ipads, "x", "office"), "a") << "containment ignoring case";
  EXPECT_EQ(pick(ipads, "x", "Office iPad Pro"), "a") << "the request contains the name";
  EXPECT_EQ(pick(ipads, "b", std::nullopt), "b") << "by id";
  const std::vector<MuxedDevice> mixed{{"c", "Capture Card"}, {"d", "Anna's IPHONE"}};
  EXPECT_EQ(pick(mixed, "", "Nothing like it"), "d") << "an empty id matches nothing; the phone rule decides";
  EXPECT_EQ(pick({{"c", "Capture Card"}}, "zz", "Nope"), std::nullopt);
}

class IOSDeviceRecorderTest : public ::testing::Test {
 public:
  IOSDeviceRecorderTest() {
    test::qt_app();
    hostClock.set(media_time(50).value);
    recorder = std::make_unique<IOSDeviceRecorder>(IOSDeviceRecorder::Dependencies{
        .devices = devices,
        .microphones = microphones,
        .writers = writers,
        .camera = std::make_shared<CameraRecorder>(cameras, writers),
        .hostClock = &hostClock,
        // Generous: a loaded machine can take a few hundred ms to hand the first frame over.
        .firstFrameTimeout = std::chrono::milliseconds(2000)});
    recorder->onError = [this](std::uint64_t session, RecorderFailure failure) {
      errors.emplace_back(session, failure.description());
    };
  }

  RecordingConfig config() const {
    RecordingConfig c;
    c.outputPath = (tree / "recording.mov").string();
    c.iosDeviceId = "ios-1";
    c.includeAudio = true;
    return c;
  }

  // Starts and returns the start's outcome once it completed.
  std::optional<std::optional<RecorderFailure>> start(RecordingConfig c, bool deliverFirstFrame,
                                                      std::uint64_t session = 7) {
    std::optional<std::optional<RecorderFailure>> outcome;
    recorder->configure(std::move(c));
    recorder->start(true, session, [&](std::optional<RecorderFailure> f) { outcome = std::move(f); });
    if (deliverFirstFrame && !outcome) {
      EXPECT_TRUE(devices->lastFeed()->deliverFrame(media_time(100), 1921, 1081));
    }
    EXPECT_TRUE(test::run_until([&] { return outcome.has_value(); }));
    return outcome;
  }

  std::expected<RecordingResult, RecorderFailure> stop() {
    std::optional<std::expected<RecordingResult, RecorderFailure>> result;
    recorder->stop([&](std::expected<RecordingResult, RecorderFailure> r) { result = std::move(r); });
    EXPECT_TRUE(test::run_until([&] { return result.has_value(); }));
    return result.value_or(std::unexpected(RecorderError::capture("no answer")));
  }

  std::vector<double> videoTimes() const {
    recorder->waitForPendingSamples();
    std::vector<double> times;
    for (const auto& append : writers->movies().front().video->appends()) times.push_back(append.pts.seconds());
    return times;
  }

  test::TempTree tree;
  test::FakeClock hostClock;
  std::shared_ptr<SyntheticMuxedDevices> devices = std::make_shared<SyntheticMuxedDevices>();
  std::shared_ptr<test::FakeMicrophoneSystem> microphones =
      test::FakeMicrophoneSystem::make({{"mic-1", "Test Microphone"}}, "mic-1");
  std::shared_ptr<media::FakeWriterFactory> writers = std::make_shared<media::FakeWriterFactory>();
  std::shared_ptr<SyntheticCameraSystem> cameras = std::make_shared<SyntheticCameraSystem>();
  std::unique_ptr<IOSDeviceRecorder> recorder;
  std::vector<std::pair<std::uint64_t, std::string>> errors;
};

TEST_F(IOSDeviceRecorderTest, StartChecksComeFirst) {
  std::optional<RecorderFailure> failure;
  recorder->start(true, 1, [&](auto f) { failure = f; });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->description(), "Recording config not set");
  EXPECT_EQ(failure->recorderError()->code(), "CONFIGURATION_ERROR");

  RecordingConfig c = config();
  c.iosDeviceId.reset();
  recorder->configure(c);
  recorder->start(true, 1, [&](auto f) { failure = f; });
  EXPECT_EQ(failure->description(), "iOS device ID not set");
  EXPECT_TRUE(devices->opened().empty());

  ASSERT_FALSE(*start(config(), true));
  recorder->configure(config());
  recorder->start(true, 2, [&](auto f) { failure = f; });
  EXPECT_EQ(failure->description(), "Cannot start: recorder is recording");
  EXPECT_EQ(failure->recorderError()->code(), "INVALID_STATE");
  ASSERT_FALSE(recorder->pause());
  recorder->start(true, 2, [&](auto f) { failure = f; });
  EXPECT_EQ(failure->description(), "Cannot start: recorder is paused");
}

TEST_F(IOSDeviceRecorderTest, DeviceNotFoundNamesWhatWasAskedFor) {
  devices = std::make_shared<SyntheticMuxedDevices>(std::vector<MuxedDevice>{{"cc", "Capture Card"}});
  recorder = std::make_unique<IOSDeviceRecorder>(IOSDeviceRecorder::Dependencies{
      .devices = devices, .microphones = microphones, .writers = writers,
      .camera = std::make_shared<CameraRecorder>(cameras, writers)});
  RecordingConfig c = config();
  c.iosDeviceName = "Kitchen iPad";
  EXPECT_EQ((*start(c, false))->description(), "iOS device not found: Kitchen iPad");
  c.iosDeviceName.reset();
  EXPECT_EQ((*start(c, false))->description(), "iOS device not found: ios-1");
  EXPECT_EQ(devices->allowCalls(), 2) << "screen-capture devices made visible before each search";
  EXPECT_EQ(recorder->state(), RecorderState::idle);
}

TEST_F(IOSDeviceRecorderTest, FirstFrameStartsTheMovieAtZero) {
  ASSERT_FALSE(*start(config(), true));
  EXPECT_EQ(recorder->state(), RecorderState::recording);
  const auto movie = writers->movies().front();
  EXPECT_EQ(movie.settings.path, config().outputPath);
  EXPECT_EQ(movie.settings.width, 1920);
  EXPECT_EQ(movie.settings.height, 1080);
  EXPECT_EQ(movie.settings.bitRate, 16588800);
  EXPECT_EQ(movie.settings.frameRate, 60);
  EXPECT_FALSE(movie.settings.mirrored);
  EXPECT_EQ(recorder->status().duration, 0.0);

  const auto feed = devices->lastFeed();
  ASSERT_TRUE(feed->deliverFrame(media_time(100.5), 1921, 1081));
  ASSERT_TRUE(feed->deliverFrame(media_time(100.5), 1921, 1081));  // the same time is written
  ASSERT_TRUE(feed->deliverFrame(media_time(100.4), 1921, 1081));  // earlier: dropped
  EXPECT_EQ(videoTimes(), (std::vector<double>{0.0, 0.5, 0.5}));
  EXPECT_EQ(recorder->status().duration, 0.5);
}

TEST_F(IOSDeviceRecorderTest, PausedTimeIsTakenOutOfTheVideo) {
  ASSERT_FALSE(*start(config(), true));
  const auto feed = devices->lastFeed();
  EXPECT_EQ(recorder->resume()->description(), "Cannot resume: recorder is recording");
  ASSERT_FALSE(recorder->pause());
  EXPECT_EQ(recorder->pause()->description(), "Cannot pause: recorder is paused");
  ASSERT_TRUE(feed->deliverFrame(media_time(101), 64, 64));  // while paused: dropped
  hostClock.set(media_time(53).value);
  ASSERT_FALSE(recorder->resume());
  ASSERT_TRUE(feed->deliverFrame(media_time(105), 64, 64));
  recorder->waitForPendingSamples();  // timed with the pause total of its moment
  // Two pauses add up.
  ASSERT_FALSE(recorder->pause());
  hostClock.set(media_time(55).value);
  ASSERT_FALSE(recorder->resume());
  ASSERT_TRUE(feed->deliverFrame(media_time(110), 64, 64));
  EXPECT_EQ(videoTimes(), (std::vector<double>{0.0, 2.0, 5.0}));

  ASSERT_FALSE(recorder->pause());
  const auto result = stop();
  ASSERT_TRUE(result) << result.error().description();
  EXPECT_EQ(result->duration, 5.0) << "a stop while paused works like one while recording";
  EXPECT_EQ(recorder->pause()->description(), "Cannot pause: recorder is idle");
}

TEST_F(IOSDeviceRecorderTest, DeviceSoundBeforeTheFirstFrameLandsAtZero) {
  recorder->configure(config());
  std::optional<std::optional<RecorderFailure>> outcome;
  recorder->start(true, 3, [&](auto f) { outcome = f; });
  const auto feed = devices->lastFeed();
  ASSERT_TRUE(feed->deliverAudio(silentChunk(media_time(99.5))));
  ASSERT_TRUE(feed->deliverFrame(media_time(100), 64, 64));
  ASSERT_TRUE(test::run_until([&] { return outcome.has_value(); }));
  ASSERT_TRUE(feed->deliverAudio(silentChunk(media_time(100.25))));
  recorder->waitForPendingSamples();
  const auto audio = writers->audioFor((tree / "system.m4a").string());
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->settings.bitRate, 128000);
  const auto appends = audio->audio->appends();
  ASSERT_EQ(appends.size(), 2u);
  EXPECT_EQ(appends[0].pts, MediaTime::zero());
  EXPECT_EQ(appends[1].pts.seconds(), 0.25);

  const auto result = stop();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->systemAudioPath, (tree / "system.m4a").string());
  EXPECT_EQ(result->outputPath, config().outputPath);
  EXPECT_FALSE(result->micAudioPath);
  EXPECT_FALSE(result->cursorPath);
  EXPECT_FALSE(result->keysPath);
}

TEST_F(IOSDeviceRecorderTest, NoDeviceSoundLeavesNoSystemAudioFile) {
  ASSERT_TRUE(files::write_new_file(tree / "system.m4a", "old"));
  ASSERT_FALSE(*start(config(), true));
  const auto result = stop();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->systemAudioPath);
  EXPECT_FALSE(fs::exists(tree / "system.m4a"));
}

TEST_F(IOSDeviceRecorderTest, MicrophoneHasItsOwnZeroAndStaysCloseToTheVideo) {
  RecordingConfig c = config();
  c.includeAudio = false;
  c.micEnabled = true;
  c.micDeviceName = "Test";
  recorder->configure(c);
  std::optional<std::optional<RecorderFailure>> outcome;
  recorder->start(true, 4, [&](auto f) { outcome = f; });
  ASSERT_EQ(microphones->opened(), (std::vector<MicrophoneDevice>{{"mic-1", "Test Microphone"}}));
  const auto mic = [&](MediaTime pts) {
    auto* capture = microphones->latest();
    if (capture == nullptr || !capture->emit(silentChunk(pts))) return false;
    capture->drainMicQueue();
    return true;
  };
  ASSERT_TRUE(mic(media_time(99)));  // before the first frame: lost
  const auto feed = devices->lastFeed();
  ASSERT_TRUE(feed->deliverFrame(media_time(100), 64, 64));
  ASSERT_TRUE(test::run_until([&] { return outcome.has_value(); }));
  ASSERT_TRUE(mic(media_time(200)));  // the microphone's zero
  ASSERT_TRUE(feed->deliverFrame(media_time(100.2), 64, 64));
  ASSERT_TRUE(mic(media_time(200.5)));  // 0.3 s past the video: held to 0.1 past it
  recorder->waitForPendingSamples();
  const auto micFile = writers->audioFor((tree / "mic.m4a").string());
  ASSERT_TRUE(micFile);
  EXPECT_EQ(micFile->settings.sampleRate, 48000);
  EXPECT_EQ(micFile->settings.channels, 2);
  EXPECT_EQ(micFile->settings.bitRate, 320000);
  EXPECT_EQ(micFile->writer->sessionStart(), MediaTime::zero());
  const auto appends = micFile->audio->appends();
  ASSERT_EQ(appends.size(), 2u);
  EXPECT_EQ(appends[0].pts.seconds(), 0.0);
  EXPECT_NEAR(appends[1].pts.seconds(), 0.3, 1e-9);

  const auto result = stop();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->micAudioPath, (tree / "mic.m4a").string());
  EXPECT_EQ(microphones->latest(), nullptr) << "the microphone capture is gone";
}

TEST_F(IOSDeviceRecorderTest, NoFrameInTimeFailsTheStartAndLeavesItIdle) {
  const auto failure = *start(config(), false);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->description(), "Timed out waiting for iOS device frames");
  EXPECT_EQ(recorder->state(), RecorderState::idle);
  EXPECT_TRUE(devices->lastFeed()->isRemoved());
  EXPECT_FALSE(*start(config(), true)) << "configure and start again works";
}

TEST_F(IOSDeviceRecorderTest, StopWhileTheStartWaits) {
  recorder->configure(config());
  std::optional<std::optional<RecorderFailure>> outcome;
  recorder->start(true, 5, [&](auto f) { outcome = f; });
  const auto result = stop();
  ASSERT_TRUE(test::run_until([&] { return outcome.has_value(); }));
  ASSERT_TRUE(*outcome);
  EXPECT_EQ((*outcome)->description(), "iOS device capture stopped");
  EXPECT_EQ(recorder->state(), RecorderState::idle);
  EXPECT_EQ(stop().error().description(), "Cannot stop: recorder is idle");
}

TEST_F(IOSDeviceRecorderTest, RuntimeErrorDuringStartup) {
  recorder->configure(config());
  std::optional<std::optional<RecorderFailure>> outcome;
  recorder->start(true, 9, [&](auto f) { outcome = f; });
  devices->lastFeed()->failAtRuntime(std::nullopt);
  ASSERT_TRUE(test::run_until([&] { return outcome.has_value(); }));
  EXPECT_EQ((*outcome)->description(), "iOS device capture failed");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], (std::pair<std::uint64_t, std::string>{9, "iOS device capture failed"}));
  EXPECT_EQ(recorder->state(), RecorderState::idle);
}

TEST_F(IOSDeviceRecorderTest, RuntimeErrorWhileRecordingIsReportedAndTheRecordingGoesOn) {
  ASSERT_FALSE(*start(config(), true, 11));
  const auto feed = devices->lastFeed();
  feed->failAtRuntime("The device was unplugged");
  ASSERT_TRUE(test::run_until([&] { return !errors.empty(); }));
  EXPECT_EQ(errors[0], (std::pair<std::uint64_t, std::string>{11, "The device was unplugged"}));
  EXPECT_EQ(recorder->state(), RecorderState::recording);
}

TEST_F(IOSDeviceRecorderTest, ACameraWithoutVideoIsReportedMissing) {
  RecordingConfig c = config();
  c.cameraEnabled = true;
  ASSERT_FALSE(*start(c, true));
  EXPECT_TRUE(recorder->cameraRecorder().isRecording());
  const auto result = stop();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->cameraPath);
  EXPECT_TRUE(result->cameraTrackMissing);
}

TEST_F(IOSDeviceRecorderTest, CameraFollowsTheDeviceVideo) {
  RecordingConfig c = config();
  c.cameraEnabled = true;
  ASSERT_FALSE(*start(c, true));
  const auto cameraFeed = cameras->lastFeed();
  ASSERT_TRUE(cameraFeed->deliver(media_time(200)));
  ASSERT_TRUE(cameraFeed->deliver(media_time(200.1)));
  const auto result = stop();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->cameraPath, (tree / "camera.mov").string());
  EXPECT_FALSE(result->cameraTrackMissing);
}

TEST_F(IOSDeviceRecorderTest, AFailedVideoWriterFailsTheStop) {
  ASSERT_FALSE(*start(config(), true));
  writers->movies().front().writer->fail("encoder broke");
  const auto result = stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().description(), "Asset writer error: encoder broke");
  EXPECT_EQ(result.error().recorderError()->code(), "CAPTURE_ERROR");
  EXPECT_EQ(recorder->state(), RecorderState::idle);
}

TEST_F(IOSDeviceRecorderTest, VideoOnlyWhenTheDeviceSoundCannotBeAdded) {
  devices->setBehaviour({.refuseAudio = true});
  ASSERT_FALSE(*start(config(), true));
  EXPECT_FALSE(devices->lastFeed()->hasAudioOutput());
  const auto result = stop();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->systemAudioPath);
}

TEST_F(IOSDeviceRecorderTest, SessionRefusalsFailTheStart) {
  for (const auto& [behaviour, message] : std::vector<std::pair<SyntheticMuxedDevices::Behaviour, std::string>>{
           {{.refuseInput = true}, "Cannot add iOS device input"},
           {{.refuseVideo = true}, "Cannot add video output"}}) {
    devices->setBehaviour(behaviour);
    const auto failure = *start(config(), false);
    ASSERT_TRUE(failure) << message;
    EXPECT_EQ(failure->description(), message);
    EXPECT_EQ(recorder->state(), RecorderState::idle);
    EXPECT_TRUE(devices->lastFeed()->isRemoved());
  }
}

}  // namespace
}  // namespace marvokel::daemon
