// The screen recorder driven through fake streams, writers, microphones and a
// fake desktop: start and first frame, rollback, frames, pauses, audio, stop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "daemon/recording/RecordingCaptureWindowRegistry.h"
#include "daemon/recording/CameraRecorder.h"
#include "daemon/recording/CursorTracker.h"
#include "daemon/recording/KeyboardTracker.h"
#include "daemon/recording/ScreenCaptureRecorder.h"
#include "daemon/recording/support/AudioChunks.h"
#include "support/FakeMediaWriter.h"
#include "support/FakeMicrophoneSystem.h"
#include "support/FakeScreenStream.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/SyntheticCamera.h"
#include "support/TempTree.h"
#include "common/files/FileIo.h"
#include "common/json/Json.h"

namespace marvokel::daemon {
namespace {

using media::AudioChunk;
using media::FakeWriterFactory;
using media::MediaTime;
using media::testing::countingChunk;
using media::testing::sampleAt;
using test::FakeMicrophoneSystem;
using test::FakeScreenStream;
using test::FakeScreenStreamFactory;
using namespace std::chrono_literals;

MediaTime seconds(double s) { return MediaTime::fromSeconds(s, 1'000'000'000); }
MediaTime ms(std::int64_t m) { return MediaTime::make(m, 1000); }

// A desktop a test lays out: one or more displays, windows, and their screens.
class FakeRecordingDesktop final : public RecordingDesktop {
 public:
  std::expected<ShareableContent, std::string> shareableContent(bool onScreenWindowsOnly) override {
    if (contentError) return std::unexpected(*contentError);
    ShareableContent result = content;
    if (onScreenWindowsOnly) std::erase_if(result.windows, [](const ShareableWindow& w) { return !w.onScreen; });
    return result;
  }
  std::vector<RecordingScreen> screens() override { return screenList; }
  std::uint32_t mainDisplayID() override { return mainID; }
  RecordingWindowTarget::Observation observeWindow(std::uint32_t id) override {
    auto it = observations.find(id);
    return it == observations.end() ? RecordingWindowTarget::Observation(RecordingWindowTarget::Absent{}) : it->second;
  }
  std::vector<std::uint32_t> existingWindows(const std::vector<std::uint32_t>& ids) override {
    std::vector<std::uint32_t> found;
    for (const std::uint32_t id : ids) {
      const bool listed = std::ranges::any_of(content.windows, [&](const ShareableWindow& w) { return w.windowID == id; });
      if (listed || unlistedWindows.contains(id)) found.push_back(id);
    }
    return found;
  }

  ShareableContent content;
  // Windows that exist but are not in the content: popups, our own panels.
  std::set<std::uint32_t> unlistedWindows;
  std::vector<RecordingScreen> screenList;
  std::uint32_t mainID = 1;
  std::map<std::uint32_t, RecordingWindowTarget::Observation> observations;
  std::optional<std::string> contentError;
};

class StillPointer final : public PointerInput {
 public:
  std::optional<Pointer> pointer() override { return Pointer{10, 10, false, false}; }
  std::optional<CursorImage> cursorImage() override { return std::nullopt; }
  std::optional<RecordingRect> windowBounds(std::uint32_t) override { return std::nullopt; }
  std::unique_ptr<InputWatch> watchButtons(std::function<void(ButtonEvent)>, MainExecutor) override {
    return nullptr;
  }
};

class SilentKeys final : public KeyInput {
 public:
  std::unique_ptr<InputWatch> watchKeys(std::function<void(KeyEvent)>, MainExecutor) override { return nullptr; }
};

std::string codeOf(const RecorderFailure& failure) {
  if (const RecorderError* error = failure.recorderError()) return std::string(error->code());
  return "platform";
}

// One recorder with fakes all round, on a 320 x 180 point display at scale 1.
struct Rig {
  explicit Rig(std::chrono::nanoseconds firstFrameTimeout = 2s) {
    test::qt_app();
    desktop->content.displays = {{1, {0, 0, 320, 180}}};
    desktop->screenList = {{1, {0, 0, 320, 180}, 1.0, std::nullopt}};
    ScreenCaptureRecorder::Services services;
    services.writers = writers;
    services.streams = streams;
    services.microphones = microphones;
    services.desktop = desktop;
    services.camera = std::make_shared<CameraRecorder>(cameras, writers);
    services.cursor = std::make_shared<CursorTracker>(std::make_shared<StillPointer>(), systemTrackerClock(),
                                                      qtMainExecutor());
    services.keyboard =
        std::make_shared<KeyboardTracker>(std::make_shared<SilentKeys>(), systemTrackerClock(), qtMainExecutor());
    services.registry = &registry;
    services.firstFrameTimeout = firstFrameTimeout;
    recorder = std::make_unique<ScreenCaptureRecorder>(services);
    recorder->onError = [this](std::uint64_t session, RecorderFailure failure) {
      errors.emplace_back(session, std::move(failure));
    };
    config.outputPath = (folder.root() / "recording.mov").string();
    config.frameRate = 30;
  }
  ~Rig() { recorder.reset(); }

  std::string path(const char* name) const { return (folder.root() / name).string(); }

  void start(std::uint64_t session = 0) {
    startResult.reset();
    recorder->start(config, session, [this](std::optional<RecorderFailure> failure) { startResult = failure; });
  }
  // The stream of the start under way, once it runs.
  FakeScreenStream& runningStream() {
    EXPECT_TRUE(test::run_until([&] { return streams->latest() != nullptr && streams->latest()->running(); }));
    return *streams->latest();
  }
  std::optional<RecorderFailure> finishStart() {
    EXPECT_TRUE(test::run_until([&] { return startResult.has_value(); }));
    return startResult.value_or(std::nullopt);
  }
  // Starts and anchors the timeline with a frame at `anchor` seconds of stream time.
  FakeScreenStream& record(double anchor = 10.0) {
    start();
    FakeScreenStream& stream = runningStream();
    stream.clock().set(std::int64_t(anchor * 1e9));
    EXPECT_TRUE(stream.emitFrame(seconds(anchor)));
    const auto failure = finishStart();
    EXPECT_FALSE(failure) << failure->description();
    return stream;
  }
  std::expected<RecordingResult, RecorderFailure> stop() {
    std::optional<std::expected<RecordingResult, RecorderFailure>> outcome;
    recorder->stop([&](std::expected<RecordingResult, RecorderFailure> result) { outcome = std::move(result); });
    EXPECT_TRUE(test::run_until([&] { return outcome.has_value(); }));
    return outcome.value_or(std::unexpected(RecorderFailure(RecorderError::capture("no stop outcome"))));
  }
  FakeWriterFactory::Movie movie() const {
    EXPECT_FALSE(writers->movies().empty());
    return writers->movies().back();
  }
  FakeWriterFactory::Audio audio(const char* name) const {
    auto found = writers->audioFor(path(name));
    EXPECT_TRUE(found.has_value()) << name;
    return *found;
  }
  std::vector<MediaTime> videoTimes() const {
    std::vector<MediaTime> times;
    for (const auto& append : movie().video->appends()) times.push_back(append.pts);
    return times;
  }
  // Waits until the audio input of `name` holds at least `frames` sample frames.
  std::vector<AudioChunk> audioAppends(const char* name, std::int64_t frames) const {
    auto input = audio(name).audio;
    test::run_until([&] {
      std::int64_t total = 0;
      for (const auto& chunk : input->appends()) total += chunk.frames;
      return total >= frames;
    }, 3s);
    return input->appends();
  }

  test::TempTree folder;
  std::shared_ptr<FakeWriterFactory> writers = std::make_shared<FakeWriterFactory>();
  std::shared_ptr<FakeScreenStreamFactory> streams = std::make_shared<FakeScreenStreamFactory>();
  std::shared_ptr<FakeMicrophoneSystem> microphones =
      FakeMicrophoneSystem::make({{"mic-1", "Desk Microphone"}, {"mic-2", "USB Headset"}}, "mic-1");
  std::shared_ptr<FakeRecordingDesktop> desktop = std::make_shared<FakeRecordingDesktop>();
  std::shared_ptr<SyntheticCameraSystem> cameras = std::make_shared<SyntheticCameraSystem>();
  RecordingCaptureWindowRegistry registry{RecordingCaptureWindowRegistry::Marker{[](std::uint32_t) {},
                                                                                 [](std::uint32_t) {}}};
  std::unique_ptr<ScreenCaptureRecorder> recorder;
  RecordingConfig config;
  std::optional<std::optional<RecorderFailure>> startResult;
  std::vector<std::pair<std::uint64_t, RecorderFailure>> errors;
};

TEST(ScreenCaptureRecorderStart, DisplayRecordingAsksForScaledEvenPixelsAndRecordsOnlyAfterTheFirstFrame) {
  Rig rig;
  rig.desktop->content.displays = {{7, {0, 0, 1511, 983}}};
  rig.desktop->screenList = {{7, {0, 0, 1511, 983}, 2.0, 60}};
  rig.desktop->mainID = 7;
  rig.config.frameRate = 120;
  { std::ofstream(rig.path("system.m4a")) << "old"; }

  rig.start();
  FakeScreenStream& stream = rig.runningStream();
  const StreamConfiguration& configuration = stream.configuration();
  EXPECT_EQ(configuration.width, 3022);
  EXPECT_EQ(configuration.height, 1966);
  EXPECT_EQ(configuration.minimumFrameInterval, MediaTime::make(1, 60));
  EXPECT_FALSE(configuration.showsCursor);
  EXPECT_EQ(configuration.queueDepth, 8);
  EXPECT_TRUE(configuration.capturesAudio);
  EXPECT_EQ(configuration.sampleRate, 48000);
  EXPECT_EQ(configuration.channelCount, 2);
  EXPECT_FALSE(configuration.scalesToFit);
  EXPECT_FALSE(configuration.sourceRect.has_value());
  // Frames in the movie's own layout, and the writer told so.
  EXPECT_EQ(configuration.pixelFormat, media::PixelBuffer::Format::yuv420);
  EXPECT_EQ(stream.filter().displayId, 7u);
  EXPECT_FALSE(stream.filter().windowId.has_value());

  const auto movie = rig.movie();
  EXPECT_EQ(movie.settings.path, rig.config.outputPath);
  EXPECT_EQ(movie.settings.width, 3022);
  EXPECT_EQ(movie.settings.frameRate, 60);
  EXPECT_EQ(movie.settings.bitRate, 200'000'000);
  EXPECT_EQ(movie.settings.frames, media::PixelBuffer::Format::yuv420);
  const auto systemAudio = rig.audio("system.m4a");
  EXPECT_EQ(systemAudio.settings.sampleRate, 48000);
  EXPECT_EQ(systemAudio.settings.channels, 2);
  EXPECT_EQ(systemAudio.settings.bitRate, 320000);
  EXPECT_FALSE(std::filesystem::exists(rig.path("system.m4a"))) << "the old file is replaced";
  EXPECT_FALSE(rig.writers->audioFor(rig.path("mic.m4a"))) << "no microphone asked for";

  // Running but without a frame: still starting.
  rig.recorder->waitForPendingSamples();
  EXPECT_FALSE(test::run_until([&] { return rig.startResult.has_value(); }, 100ms));
  EXPECT_EQ(rig.recorder->state(), RecorderState::idle);

  ASSERT_TRUE(stream.emitFrame(seconds(5)));
  EXPECT_FALSE(rig.finishStart());
  EXPECT_EQ(rig.recorder->state(), RecorderState::recording);
  EXPECT_EQ(movie.writer->sessionStart(), MediaTime::zero());
  EXPECT_EQ(rig.videoTimes(), std::vector<MediaTime>{MediaTime::zero()});
  EXPECT_FALSE(rig.registry.captureStartInProgress());
}

TEST(ScreenCaptureRecorderStart, AreaAndWindowTargetsSetSourceRectOrWindowFilter) {
  {
    Rig rig;
    rig.config.x = 20;
    rig.config.y = 30;
    rig.config.width = 101;
    rig.config.height = 51;
    rig.start();
    FakeScreenStream& stream = rig.runningStream();
    EXPECT_EQ(stream.configuration().sourceRect, (RectD{20, 30, 101, 51}));
    EXPECT_EQ(stream.configuration().width, 100);
    EXPECT_EQ(stream.configuration().height, 50);
  }
  {
    Rig rig;
    rig.desktop->content.windows = {{55, {10, 10, 200, 120}, true}};
    rig.config.windowID = 55;
    rig.config.excludedWindowIDs = {55};
    rig.start();
    FakeScreenStream& stream = rig.runningStream();
    EXPECT_EQ(stream.filter().windowId, std::optional<std::uint32_t>(55));
    EXPECT_TRUE(stream.filter().excludedWindowIds.empty());
    EXPECT_TRUE(stream.configuration().scalesToFit);
    EXPECT_EQ(stream.configuration().width, 200);
    // Re-centred in BGRA by the recorder.
    EXPECT_EQ(stream.configuration().pixelFormat, media::PixelBuffer::Format::bgra);
    EXPECT_EQ(rig.movie().settings.frames, media::PixelBuffer::Format::bgra);
  }
}

TEST(ScreenCaptureRecorderStart, ExclusionsResolveUnlistedWindowsThatExist) {
  // The app's panel (requested) and a daemon popup (registered) are not in the
  // window list, as under a window manager; both exist, so both are left out.
  Rig rig;
  rig.desktop->content.windows = {{30, {0, 0, 50, 50}, true}, {20, {0, 0, 50, 50}, false}};
  rig.desktop->unlistedWindows = {900, 901};
  rig.registry.registerWindowID(901);
  rig.registry.registerWindowID(20);
  rig.config.excludedWindowIDs = {900};
  rig.record();
  // Listed ones in the list's order, then the others ascending.
  EXPECT_EQ(rig.runningStream().filter().excludedWindowIds, (std::vector<std::uint32_t>{20, 900, 901}));

  // A refresh resolves them the same way; one that is gone fails it by its id.
  std::optional<RecordingCaptureWindowRegistry::Failure> refreshed;
  rig.registry.registerWindowID(902);
  rig.desktop->unlistedWindows.insert(902);
  rig.registry.updateFilterIfNeeded([&](RecordingCaptureWindowRegistry::Failure f) { refreshed = f; });
  ASSERT_TRUE(test::run_until([&] { return refreshed.has_value(); }));
  EXPECT_EQ(*refreshed, std::nullopt);
  EXPECT_EQ(rig.runningStream().filterUpdates().back().excludedWindowIds,
            (std::vector<std::uint32_t>{20, 900, 901, 902}));

  refreshed.reset();
  rig.desktop->unlistedWindows.erase(901);
  rig.registry.registerWindowID(903);
  rig.desktop->unlistedWindows.insert(903);
  rig.registry.updateFilterIfNeeded([&](RecordingCaptureWindowRegistry::Failure f) { refreshed = f; });
  ASSERT_TRUE(test::run_until([&] { return refreshed.has_value(); }));
  EXPECT_EQ(*refreshed, std::optional<std::string>("The screen capture could not resolve recording window IDs: 901"));
}

TEST(ScreenCaptureRecorderStart, NoFrameWithinTheLimitFailsAndRollsBack) {
  Rig timed(200ms);
  timed.start();
  FakeScreenStream& stream = timed.runningStream();
  // Neither a picture-less frame nor audio can start the timeline.
  ASSERT_TRUE(stream.emitFrame(ScreenSample{nullptr, seconds(1), {}}));
  ASSERT_TRUE(stream.emitAudio(countingChunk(480, seconds(1))));

  const auto failure = timed.finishStart();
  ASSERT_TRUE(failure);
  EXPECT_EQ(codeOf(*failure), "CAPTURE_ERROR");
  EXPECT_EQ(failure->description(), "Timed out waiting for the first screen frame");
  EXPECT_EQ(timed.recorder->state(), RecorderState::idle);
  EXPECT_EQ(timed.movie().writer->cancelCalls(), 1);
  EXPECT_EQ(timed.audio("system.m4a").writer->cancelCalls(), 1);
  EXPECT_FALSE(timed.registry.captureStartInProgress());
  EXPECT_EQ(timed.streams->latest(), nullptr) << "the stream is stopped and dropped";
  EXPECT_EQ(timed.recorder->getStatus().duration, 0);
}

// Older files at the recording's paths survive a start that fails, and only
// a start that succeeds replaces them; nothing of the move is left behind.
TEST(ScreenCaptureRecorderStart, AFailedStartPutsBackTheFilesItWouldHaveReplaced) {
  const char* names[] = {"recording.mov", "system.m4a", "mic.m4a",    "camera.mov",
                         "camera.json",   "cursor.json", "keys.json"};
  const auto hiddenLeft = [](const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      count += entry.path().filename().string().find(".replaced-") != std::string::npos;
    }
    return count;
  };
  Rig rig;
  rig.config.micEnabled = true;
  rig.config.cameraEnabled = true;
  rig.config.keyboardEnabled = true;
  for (const char* name : names) std::ofstream(rig.path(name)) << "older " << name;

  rig.start();
  FakeScreenStream& stream = rig.runningStream();
  for (const char* name : names) {
    EXPECT_NE(files::read_file(rig.path(name)).value_or(""), std::string("older ") + name)
        << name << " is out of the way";
  }
  stream.failWhileRunning(StreamError{StreamError::Kind::failed, "display unplugged"});
  ASSERT_TRUE(rig.finishStart());
  for (const char* name : names) {
    EXPECT_EQ(files::read_file(rig.path(name)).value_or(""), std::string("older ") + name);
  }
  EXPECT_EQ(hiddenLeft(rig.folder.root()), 0);

  rig.record(10.0);
  for (const char* name : names) {
    EXPECT_NE(files::read_file(rig.path(name)).value_or(""), std::string("older ") + name)
        << name << " was replaced by the recording";
  }
  EXPECT_EQ(hiddenLeft(rig.folder.root()), 0);
  EXPECT_TRUE(rig.stop());
}

struct StartFailureCase {
  const char* name;
  std::function<void(Rig&)> arrange;
  std::string code;
  std::string message;
};

TEST(ScreenCaptureRecorderStart, FailuresRollBackToIdle) {
  const std::vector<StartFailureCase> cases = {
      {"window gone",
       [](Rig& rig) { rig.config.windowID = 99; },
       "TARGET_CLOSED", "The recorded window was closed"},
      {"window minimised",
       [](Rig& rig) {
         rig.config.windowID = 99;
         rig.desktop->content.windows = {{99, {0, 0, 50, 50}, false}};
         rig.desktop->observations[99] = RecordingWindowTarget::Hidden{};
       },
       "CONFIGURATION_ERROR", "The window to record is not visible"},
      {"area beyond its display",
       [](Rig& rig) {
         rig.config.x = 220;
         rig.config.y = 0;
         rig.config.width = 101;
         rig.config.height = 10;
       },
       "CONFIGURATION_ERROR", "The selected recording area is no longer within its display"},
      {"display gone",
       [](Rig& rig) { rig.config.displayID = 42; },
       "CONFIGURATION_ERROR", "The selected display is no longer available"},
      {"no display",
       [](Rig& rig) {
         rig.desktop->content.displays.clear();
         rig.desktop->screenList.clear();
       },
       "CONFIGURATION_ERROR", "No display found"},
      {"excluded window unknown",
       [](Rig& rig) { rig.config.excludedWindowIDs = {77}; },
       "platform", "The screen capture could not resolve recording window IDs: 77"},
      {"system audio writer not made",
       [](Rig& rig) { rig.writers->failCreation(rig.path("system.m4a"), "disk full"); },
       "platform", "disk full"},
      {"stream does not start",
       [](Rig& rig) {
         rig.streams->onMake([](FakeScreenStream& stream) {
           stream.failStartWith(StreamError{StreamError::Kind::failed, "capture refused"});
         });
       },
       "platform", "capture refused"},
      {"no camera",
       [](Rig& rig) {
         rig.config.cameraEnabled = true;
         rig.cameras->setDevices({}, std::nullopt);
       },
       "CONFIGURATION_ERROR", "No camera device found"},
      {"no microphone",
       [](Rig& rig) {
         rig.config.micEnabled = true;
         rig.config.micDeviceName = "Nothing like it";
         rig.microphones->setDevices({}, std::nullopt);
       },
       "CONFIGURATION_ERROR", "No microphone found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.arrange(rig);
    rig.start();
    const auto failure = rig.finishStart();
    ASSERT_TRUE(failure);
    EXPECT_EQ(codeOf(*failure), c.code);
    EXPECT_EQ(failure->description(), c.message);
    EXPECT_EQ(rig.recorder->state(), RecorderState::idle);
    EXPECT_FALSE(rig.registry.captureStartInProgress());
    for (const auto& movie : rig.writers->movies()) {
      EXPECT_NE(movie.writer->status(), media::MediaWriter::Status::writing);
    }
    for (const auto& audio : rig.writers->audios()) {
      EXPECT_NE(audio.writer->status(), media::MediaWriter::Status::writing);
    }
    EXPECT_EQ(rig.microphones->latest(), nullptr);
    // The recorder takes the next start.
    rig.startResult.reset();
  }
}

TEST(ScreenCaptureRecorderStart, SecondStartWhileTheFirstWaitsIsRefused) {
  Rig rig;
  rig.start(0);
  FakeScreenStream& stream = rig.runningStream();
  std::optional<std::optional<RecorderFailure>> second;
  rig.recorder->start(rig.config, 1, [&](std::optional<RecorderFailure> failure) { second = failure; });
  ASSERT_TRUE(test::run_until([&] { return second.has_value(); }));
  ASSERT_TRUE(*second);
  EXPECT_EQ(codeOf(**second), "INVALID_STATE");
  EXPECT_EQ((*second)->description(), "Cannot start: recorder is idle or a lifecycle transition is in progress");
  ASSERT_TRUE(stream.emitFrame(seconds(1)));
  EXPECT_FALSE(rig.finishStart());
}

TEST(ScreenCaptureRecorderFrames, FramesFollowTheTimelineAndOneWaitsWhileTheWriterIsBusy) {
  Rig rig;
  FakeScreenStream& stream = rig.record(10.0);
  auto input = rig.movie().video;
  ASSERT_TRUE(stream.emitFrame(seconds(10.5)));
  ASSERT_TRUE(stream.emitFrame(seconds(10.5)));  // same time: dropped
  ASSERT_TRUE(stream.emitFrame(seconds(9.0)));   // before the anchor: at zero, which is taken
  ASSERT_TRUE(stream.emitFrame(seconds(11.0)));
  rig.recorder->waitForPendingSamples();
  input->setReady(false);
  ASSERT_TRUE(stream.emitFrame(seconds(11.5)));
  ASSERT_TRUE(stream.emitFrame(seconds(12.0)));  // replaces the waiting 11.5
  rig.recorder->waitForPendingSamples();
  input->setReady(true);
  ASSERT_TRUE(stream.emitFrame(seconds(12.5)));
  rig.recorder->waitForPendingSamples();

  EXPECT_EQ(rig.videoTimes(),
            (std::vector<MediaTime>{MediaTime::zero(), seconds(0.5), seconds(1.0), seconds(2.0), seconds(2.5)}));
  EXPECT_DOUBLE_EQ(rig.recorder->getStatus().duration, 2.5);
}

TEST(ScreenCaptureRecorderFrames, PauseCutsThePausedSpanAndShowsTheLastPausedFrameAtTheResume) {
  Rig rig;
  FakeScreenStream& stream = rig.record(40.0);
  ASSERT_TRUE(stream.emitFrame(seconds(70)));
  rig.recorder->waitForPendingSamples();

  stream.clock().set(100'000'000'000);
  EXPECT_FALSE(rig.recorder->pause());
  EXPECT_EQ(rig.recorder->state(), RecorderState::paused);
  ASSERT_TRUE(stream.emitFrame(seconds(105), 0xff0000ff));
  ASSERT_TRUE(stream.emitFrame(seconds(110), 0xff00ff00));
  rig.recorder->waitForPendingSamples();
  EXPECT_EQ(rig.videoTimes(), (std::vector<MediaTime>{MediaTime::zero(), seconds(30)}))
      << "nothing is written while paused";

  stream.clock().set(112'000'000'000);
  EXPECT_FALSE(rig.recorder->resume());
  ASSERT_TRUE(stream.emitFrame(seconds(112.033)));
  rig.recorder->waitForPendingSamples();

  const auto appends = rig.movie().video->appends();
  ASSERT_EQ(appends.size(), 4u);
  EXPECT_EQ(appends[2].pts, seconds(60));
  EXPECT_EQ(appends[2].frame->bytes[1], 0xff) << "the frame last seen while paused (green) is shown";
  EXPECT_EQ(appends[3].pts, seconds(60.033));
}

// A screen that stands still sends no frames; its last frame is written again
// every half second, so the movie on disk keeps up with the recording.
TEST(ScreenCaptureRecorderFrames, AStillScreenGetsItsLastFrameAgain) {
  Rig rig;
  FakeScreenStream& stream = rig.record(10.0);
  ASSERT_TRUE(stream.emitFrame(seconds(10.25), 0xff00ff00));
  rig.recorder->waitForPendingSamples();
  stream.clock().set(11'900'000'000);
  ASSERT_TRUE(test::run_until([&] { return rig.videoTimes().size() >= 4; }, 5s));
  const auto appends = rig.movie().video->appends();
  ASSERT_EQ(appends.size(), 4u) << "nothing later than a grace period before the clock";
  EXPECT_EQ(appends[2].pts, seconds(0.75));
  EXPECT_EQ(appends[3].pts, seconds(1.25));
  EXPECT_EQ(appends[3].frame, appends[1].frame) << "the same picture again";
  EXPECT_DOUBLE_EQ(rig.recorder->getStatus().duration, 1.25);

  // A real frame carries on after the repeats; the stop closes the movie as always.
  ASSERT_TRUE(stream.emitFrame(seconds(11.5)));
  rig.recorder->waitForPendingSamples();
  EXPECT_EQ(rig.videoTimes().back(), seconds(1.5));
  const auto result = rig.stop();
  ASSERT_TRUE(result) << result.error().description();
  EXPECT_NEAR(result->duration, 1.9, 1e-9);
}

// An encoder that keeps frames back (frame threads) holds the start of a
// still recording until more frames follow: while the file lacks frames older
// than half a second, the last frame goes in every 50 ms, a little behind the
// clock, until the encoder gives them up; then the half-second repeats again.
TEST(ScreenCaptureRecorderFrames, AFileThatLagsBehindGetsTheLastFrameUntilItCatchesUp) {
  Rig rig;
  FakeScreenStream& stream = rig.record(10.0);
  ASSERT_TRUE(stream.emitFrame(seconds(10.25), 0xff00ff00));
  rig.recorder->waitForPendingSamples();
  rig.movie().video->setUnwrittenSince(MediaTime::zero());
  stream.clock().set(10'750'000'000);  // 0.75 s into the recording, the file holds nothing yet
  ASSERT_TRUE(test::run_until([&] { return rig.videoTimes().size() >= 10; }, 5s));
  auto times = rig.videoTimes();
  ASSERT_EQ(times.size(), 10u) << "nothing later than a short grace before the clock";
  for (std::size_t i = 2; i < times.size(); ++i) EXPECT_EQ(times[i], times[i - 1] + ms(50)) << i;
  EXPECT_EQ(times.back(), seconds(0.65));
  const auto appends = rig.movie().video->appends();
  EXPECT_EQ(appends.back().frame, appends[1].frame) << "the same picture again";

  // The encoder has given them up (what it keeps is younger than half a
  // second): back to a repeat every half second.
  rig.movie().video->setUnwrittenSince(seconds(1.2));
  stream.clock().set(11'500'000'000);
  ASSERT_TRUE(test::run_until([&] { return rig.videoTimes().size() >= 11; }, 5s));
  times = rig.videoTimes();
  ASSERT_EQ(times.size(), 11u);
  EXPECT_EQ(times.back(), seconds(1.15));
}

TEST(ScreenCaptureRecorderFrames, WrongStateRequestsAreRefusedWithTheirMessages) {
  Rig rig;
  struct Case {
    const char* name;
    std::function<std::optional<RecorderFailure>()> call;
    std::string message;
  };
  const std::vector<Case> idle = {
      {"pause", [&] { return rig.recorder->pause(); }, "Cannot pause: recorder is idle"},
      {"resume", [&] { return rig.recorder->resume(); }, "Cannot resume: recorder is idle"},
      {"system audio", [&] { return rig.recorder->setSystemAudio(true); },
       "Cannot change system audio: recorder is idle"},
      {"microphone", [&] { return rig.recorder->setMicrophone(true, std::nullopt, std::nullopt); },
       "Cannot change the microphone: recorder is idle"},
      {"camera", [&] { return rig.recorder->setCamera(true); }, "Cannot change the camera: recorder is idle"},
  };
  for (const auto& c : idle) {
    SCOPED_TRACE(c.name);
    const auto failure = c.call();
    ASSERT_TRUE(failure);
    EXPECT_EQ(codeOf(*failure), "INVALID_STATE");
    EXPECT_EQ(failure->description(), c.message);
  }
  const auto stopped = rig.stop();
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().description(), "Cannot stop: recorder is idle or a lifecycle transition is in progress");

  rig.record();
  const auto failure = rig.recorder->resume();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->description(), "Cannot resume: recorder is recording");
}

TEST(ScreenCaptureRecorderAudio, SystemAudioIsCutAtTheAnchorPaddedOverGapsAndTrimmedOnOverlaps) {
  Rig rig;
  FakeScreenStream& stream = rig.record(10.0);
  // 10 ms straddling the anchor: only its second half is kept, at time zero.
  ASSERT_TRUE(stream.emitAudio(countingChunk(480, seconds(9.995))));
  // 10 ms at 0.5 s: silence fills 5 ms ... 0.5 s first.
  ASSERT_TRUE(stream.emitAudio(countingChunk(480, seconds(10.5))));
  // Overlaps the previous by 5 ms: only the new half is written.
  ASSERT_TRUE(stream.emitAudio(countingChunk(480, seconds(10.505))));
  rig.recorder->waitForPendingSamples();

  const auto chunks = rig.audioAppends("system.m4a", 240 + 23760 + 480 + 240);
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks.front().pts, MediaTime::zero());
  EXPECT_EQ(chunks.front().frames, 240);
  EXPECT_FLOAT_EQ(sampleAt(chunks.front(), 0, 0), 240.0f);

  std::int64_t silence = 0;
  std::size_t index = 1;
  for (; index < chunks.size() && chunks[index].pts < seconds(0.5); ++index) {
    EXPECT_EQ(chunks[index].pts, ms(5) + MediaTime::make(silence, 48000));
    EXPECT_FLOAT_EQ(sampleAt(chunks[index], 0, 0), 0.0f);
    silence += chunks[index].frames;
  }
  EXPECT_EQ(silence, 23760);
  ASSERT_EQ(chunks.size(), index + 2);
  EXPECT_EQ(chunks[index].pts, seconds(0.5));
  EXPECT_EQ(chunks[index].frames, 480);
  EXPECT_EQ(chunks[index + 1].pts, seconds(0.51));
  EXPECT_EQ(chunks[index + 1].frames, 240);
  EXPECT_FLOAT_EQ(sampleAt(chunks[index + 1], 0, 0), 240.0f);
}

TEST(ScreenCaptureRecorderAudio, SystemAudioTurnedOffKeepsItsPaceWithSilence) {
  Rig rig;
  FakeScreenStream& stream = rig.record(10.0);
  ASSERT_FALSE(rig.recorder->setSystemAudio(false));
  ASSERT_TRUE(stream.emitAudio(countingChunk(480, seconds(10.0))));
  rig.recorder->waitForPendingSamples();
  ASSERT_FALSE(rig.recorder->setSystemAudio(true));
  ASSERT_TRUE(stream.emitAudio(countingChunk(480, seconds(10.01))));
  rig.recorder->waitForPendingSamples();
  const auto chunks = rig.audioAppends("system.m4a", 960);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].pts, MediaTime::zero());
  EXPECT_FLOAT_EQ(sampleAt(chunks[0], 5, 1), 0.0f);
  EXPECT_EQ(chunks[1].pts, ms(10));
  EXPECT_FLOAT_EQ(sampleAt(chunks[1], 5, 1), 5.1f);
}

TEST(ScreenCaptureRecorderMicrophone, MicrophoneStartsAtItsMappedTimeAfterSilence) {
  Rig rig;
  rig.config.micEnabled = true;
  rig.config.micDeviceName = "Headset";  // contained in "USB Headset"
  FakeScreenStream& stream = rig.record(10.0);
  auto* mic = rig.microphones->latest();
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(mic->device().uniqueID, "mic-2");
  stream.clock().set(10'200'000'000);
  mic->clock().set(10'200'000'000);
  ASSERT_TRUE(mic->emit(countingChunk(480, seconds(10.2))));
  mic->drainMicQueue();

  const auto chunks = rig.audioAppends("mic.m4a", 9600 + 480);
  std::int64_t silence = 0;
  std::size_t index = 0;
  for (; index < chunks.size() && chunks[index].pts < seconds(0.2); ++index) silence += chunks[index].frames;
  EXPECT_EQ(silence, 9600);
  ASSERT_EQ(chunks.size(), index + 1);
  EXPECT_EQ(chunks[index].pts, seconds(0.2));
  EXPECT_FLOAT_EQ(sampleAt(chunks[index], 1, 0), 1.0f);
}

TEST(ScreenCaptureRecorderMicrophone, MicrophoneTurnedOnMidRecordingBeginsWithSilenceUpToThatPoint) {
  Rig rig;
  FakeScreenStream& stream = rig.record(10.0);
  stream.clock().set(22'000'000'000);
  ASSERT_FALSE(rig.recorder->setMicrophone(true, std::string("mic-1"), std::nullopt));
  auto* mic = rig.microphones->latest();
  ASSERT_NE(mic, nullptr);
  EXPECT_EQ(mic->device().uniqueID, "mic-1");
  // Its own clock runs 3 s behind; the first buffer still lands at 12 s.
  mic->clock().set(19'000'000'000);
  ASSERT_TRUE(mic->emit(countingChunk(480, seconds(19.0))));
  // The same buffer time again would overlap: it goes right after the first.
  ASSERT_TRUE(mic->emit(countingChunk(480, seconds(19.0))));
  mic->drainMicQueue();
  const auto chunks = rig.audioAppends("mic.m4a", 12 * 48000 + 960);
  ASSERT_GE(chunks.size(), 2u);
  EXPECT_EQ(chunks[chunks.size() - 2].pts, seconds(12.0));
  EXPECT_FLOAT_EQ(sampleAt(chunks[chunks.size() - 2], 0, 1), 0.1f);
  EXPECT_EQ(chunks.back().pts, seconds(12.01));

  // Switching to the device in use changes nothing; with no device left the
  // switch fails and the old one keeps running.
  EXPECT_FALSE(rig.recorder->setMicrophone(true, std::string("mic-1"), std::nullopt));
  rig.microphones->setDevices({}, std::nullopt);
  const auto missing = rig.recorder->setMicrophone(true, std::nullopt, std::string("Nope"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->description(), "No microphone found");
  EXPECT_TRUE(mic->switches().empty());
  EXPECT_TRUE(mic->running());
}

TEST(ScreenCaptureRecorderStop, StopClosesTheVideoAtTheStopPositionAndReportsTheFiles) {
  Rig rig;
  FakeScreenStream& stream = rig.record(10.0);
  ASSERT_TRUE(stream.emitFrame(seconds(10.5)));
  rig.recorder->waitForPendingSamples();
  stream.clock().set(12'000'000'000);
  const auto movie = rig.movie();

  const auto result = rig.stop();
  ASSERT_TRUE(result) << result.error().description();
  EXPECT_EQ(result->outputPath, rig.config.outputPath);
  EXPECT_DOUBLE_EQ(result->duration, 2.0);
  EXPECT_EQ(result->systemAudioPath, std::optional(rig.path("system.m4a")));
  EXPECT_EQ(result->micAudioPath, std::nullopt);
  EXPECT_EQ(result->cameraPath, std::nullopt);
  EXPECT_FALSE(result->cameraTrackMissing);
  EXPECT_EQ(result->keysPath, std::nullopt);
  EXPECT_EQ(result->cursorPath, std::optional(rig.path("cursor.json")));

  // The closing frame repeats the last one a frame before the end.
  const auto times = rig.videoTimes();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[2], MediaTime::make(59, 30));
  EXPECT_EQ(movie.writer->sessionEnd(), seconds(2.0));
  EXPECT_EQ(movie.writer->finishCalls(), 1);
  EXPECT_TRUE(movie.video->markedAsFinished());
  EXPECT_EQ(rig.audio("system.m4a").writer->finishCalls(), 1);
  EXPECT_EQ(rig.recorder->state(), RecorderState::idle);
  EXPECT_EQ(rig.recorder->getStatus().duration, 0);
  EXPECT_EQ(rig.streams->latest(), nullptr);
}

// The closing copy of the last frame lands half-way between the last frame
// and the end when that is later than a frame period before the end; the end
// is the stop, or a frame period after a last frame the stop does not reach.
TEST(ScreenCaptureRecorderStop, TheClosingFrameLiesBetweenTheLastFrameAndTheEnd) {
  constexpr double period = 1.0 / 30;
  struct Case {
    const char* name;
    double last;  // timeline seconds of the last frame
    double stop;  // timeline seconds of the stop
    double closing;
    double end;
  };
  const Case cases[] = {
      {"a recent frame: half-way", 9.95, 10.0, 9.975, 10.0},
      {"a still screen: a frame period before the stop", 4.0, 10.0, 10.0 - period, 10.0},
      {"a frame later than the stop", 5.2, 5.0, 5.2 + period / 2, 5.2 + period},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    FakeScreenStream& stream = rig.record(10.0);
    ASSERT_TRUE(stream.emitFrame(seconds(10.0 + c.last)));
    rig.recorder->waitForPendingSamples();
    // Straight into the stop: the idle repeats see no time pass.
    stream.clock().set(std::int64_t((10.0 + c.stop) * 1e9));
    const auto movie = rig.movie();
    const auto result = rig.stop();
    ASSERT_TRUE(result) << result.error().description();
    const auto appends = movie.video->appends();
    ASSERT_EQ(appends.size(), 3u);
    EXPECT_NEAR(appends[2].pts.seconds(), c.closing, 1e-9);
    EXPECT_EQ(appends[2].frame, appends[1].frame) << "the last frame again";
    ASSERT_TRUE(movie.writer->sessionEnd());
    EXPECT_NEAR(movie.writer->sessionEnd()->seconds(), c.end, 1e-9);
    EXPECT_NEAR(result->duration, c.end, 1e-9);
  }
}

// A frame the busy writer could not take is written at the stop with its own
// time before the closing copy repeats it; when the writer refuses it, no
// closing frame follows, the session is not ended and the stop fails.
TEST(ScreenCaptureRecorderStop, AFrameStillWaitingIsWrittenFirstOrFailsTheStop) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "taken");
    Rig rig;
    FakeScreenStream& stream = rig.record(10.0);
    const auto movie = rig.movie();
    movie.video->setReady(false);
    ASSERT_TRUE(stream.emitFrame(seconds(11.0), 0xff00ff00));
    rig.recorder->waitForPendingSamples();
    ASSERT_EQ(rig.videoTimes().size(), 1u) << "the frame waits";
    stream.clock().set(12'000'000'000);

    std::optional<std::expected<RecordingResult, RecorderFailure>> outcome;
    rig.recorder->stop([&](std::expected<RecordingResult, RecorderFailure> r) { outcome = std::move(r); });
    if (refused) movie.video->failAppends(true);
    movie.video->setReady(true);  // the stop waits for the input to take it
    ASSERT_TRUE(test::run_until([&] { return outcome.has_value(); }));

    const auto appends = movie.video->appends();
    if (refused) {
      ASSERT_FALSE(*outcome);
      EXPECT_EQ(outcome->error().description(), "Failed to write final video frame");
      EXPECT_EQ(appends.size(), 1u) << "no closing frame";
      EXPECT_FALSE(movie.writer->sessionEnd());
      EXPECT_EQ(rig.audio("system.m4a").writer->finishCalls(), 1) << "the other tracks are finished";
      continue;
    }
    ASSERT_TRUE(*outcome) << outcome->error().description();
    ASSERT_EQ(appends.size(), 3u);
    EXPECT_EQ(appends[1].pts, seconds(1.0));
    EXPECT_EQ(appends[1].frame->bytes[1], 0xff) << "the waiting (green) frame";
    EXPECT_NEAR(appends[2].pts.seconds(), 2.0 - 1.0 / 30, 1e-9);
    EXPECT_EQ(appends[2].frame, appends[1].frame);
    EXPECT_EQ(movie.writer->sessionEnd(), seconds(2.0));
    EXPECT_DOUBLE_EQ((*outcome)->duration, 2.0);
  }
}

// The first frame never got into the movie (the input was busy from the
// start): with the writer gone at the stop, or its one frame refused there,
// no copy of a frame that was never written closes the movie and its
// session is not ended; the other tracks are still finished.
TEST(ScreenCaptureRecorderStop, AMovieThatNeverTookAFrameGetsNoClosingFrame) {
  for (const bool writerFailed : {true, false}) {
    SCOPED_TRACE(writerFailed ? "the writer failed" : "the waiting frame is refused");
    Rig rig;
    rig.start();
    FakeScreenStream& stream = rig.runningStream();
    const auto movie = rig.movie();
    movie.video->setReady(false);
    stream.clock().set(10'000'000'000);
    ASSERT_TRUE(stream.emitFrame(seconds(10.0)));
    const auto failure = rig.finishStart();
    ASSERT_FALSE(failure) << failure->description();
    stream.clock().set(12'000'000'000);
    if (writerFailed) movie.writer->fail("encoder died");

    std::optional<std::expected<RecordingResult, RecorderFailure>> outcome;
    rig.recorder->stop([&](std::expected<RecordingResult, RecorderFailure> r) { outcome = std::move(r); });
    if (!writerFailed) {
      movie.video->failAppends(true);
      movie.video->setReady(true);
    }
    ASSERT_TRUE(test::run_until([&] { return outcome.has_value(); }));

    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().description(),
              writerFailed ? "Asset writer error: encoder died" : "Failed to write final video frame");
    EXPECT_TRUE(movie.video->appends().empty());
    EXPECT_FALSE(movie.writer->sessionEnd());
    EXPECT_EQ(rig.audio("system.m4a").writer->finishCalls(), 1);
    EXPECT_EQ(rig.recorder->state(), RecorderState::idle);
  }
}

TEST(ScreenCaptureRecorderStop, SystemAudioThatWasNeverOnIsDeleted) {
  Rig rig;
  rig.config.includeAudio = false;
  rig.record(10.0);
  ASSERT_NE(rig.writers->audioFor(rig.path("system.m4a")), std::nullopt) << "made for a later switch-on";
  { std::ofstream(rig.path("system.m4a")) << "written"; }
  const auto result = rig.stop();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->systemAudioPath, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(rig.path("system.m4a")));
}

TEST(ScreenCaptureRecorderStop, AFailedVideoWriterFailsTheStopAfterTheOthersAreFinished) {
  Rig rig;
  rig.record(10.0);
  rig.movie().writer->fail("encoder died");
  const auto result = rig.stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(codeOf(result.error()), "CAPTURE_ERROR");
  EXPECT_EQ(result.error().description(), "Asset writer error: encoder died");
  EXPECT_EQ(rig.audio("system.m4a").writer->finishCalls(), 1);
  EXPECT_EQ(rig.recorder->state(), RecorderState::idle);
  // The next start is taken.
  rig.record(20.0);
  EXPECT_EQ(rig.recorder->state(), RecorderState::recording);
}

TEST(ScreenCaptureRecorderCamera, TurningTheCameraOffAndOnSuspendsTheOneCameraRecording) {
  Rig rig;
  rig.config.cameraEnabled = true;
  FakeScreenStream& stream = rig.record(10.0);
  ASSERT_EQ(rig.cameras->feeds().size(), 1u);
  const auto feed = rig.cameras->lastFeed();
  EXPECT_TRUE(feed->isRunning());

  stream.clock().set(20'000'000'000);
  EXPECT_FALSE(rig.recorder->setCamera(false));
  stream.clock().set(25'000'000'000);
  EXPECT_FALSE(rig.recorder->setCamera(true));
  EXPECT_EQ(rig.cameras->feeds().size(), 1u) << "the camera keeps its one recording";

  // No camera frame was ever written: the track is missing, and the stop says so.
  const auto result = rig.stop();
  ASSERT_TRUE(result) << result.error().description();
  EXPECT_EQ(result->cameraPath, std::nullopt);
  EXPECT_TRUE(result->cameraTrackMissing);
  EXPECT_FALSE(feed->isRunning());
}

// Any "visibleRanges" in camera.json, as (start, end) pairs.
std::vector<std::pair<double, double>> visibleRangesIn(const std::string& path) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const auto parsed = json::Json::parse(text, nullptr, false);
  std::vector<std::pair<double, double>> ranges;
  std::function<void(const json::Json&)> walk = [&](const json::Json& value) {
    if (!value.is_object()) return;
    for (const auto& [key, child] : value.items()) {
      if (key == "visibleRanges" && child.is_array()) {
        for (const auto& range : child) ranges.emplace_back(range.value("start", -1.0), range.value("end", -1.0));
      } else {
        walk(child);
      }
    }
  };
  walk(parsed);
  return ranges;
}

// The camera turned off at 10 s and on again at 15 s of a 20 s recording,
// with camera frames written: camera.json says it was seen from 0 to 10 and
// from 15 to the stop.
TEST(ScreenCaptureRecorderCamera, TheCameraIsShownOnlyWhereItWasOn) {
  Rig rig;
  test::FakeClock cameraClock;  // reads as the screen clock does
  SyntheticCameraSystem::Behaviour behaviour;
  behaviour.clock = &cameraClock;
  rig.cameras->setBehaviour(behaviour);
  rig.config.cameraEnabled = true;
  cameraClock.set(10'000'000'000);
  FakeScreenStream& stream = rig.record(10.0);
  const auto feed = rig.cameras->lastFeed();
  ASSERT_TRUE(feed->deliver(seconds(10.5)));
  ASSERT_TRUE(feed->deliver(seconds(15.0)));

  stream.clock().set(20'000'000'000);
  cameraClock.set(20'000'000'000);
  EXPECT_FALSE(rig.recorder->setCamera(false));
  stream.clock().set(25'000'000'000);
  cameraClock.set(25'000'000'000);
  EXPECT_FALSE(rig.recorder->setCamera(true));
  ASSERT_TRUE(feed->deliver(seconds(26.0)));
  stream.clock().set(30'000'000'000);
  cameraClock.set(30'000'000'000);

  const auto result = rig.stop();
  ASSERT_TRUE(result) << result.error().description();
  ASSERT_EQ(result->cameraPath, std::optional(rig.path("camera.mov")));
  EXPECT_FALSE(result->cameraTrackMissing);
  const auto ranges = visibleRangesIn(rig.path("camera.json"));
  ASSERT_EQ(ranges.size(), 2u) << "camera.json: " << files::read_file(rig.path("camera.json")).value_or("missing");
  EXPECT_NEAR(ranges[0].first, 0.0, 1e-3);
  EXPECT_NEAR(ranges[0].second, 10.0, 1e-3);
  EXPECT_NEAR(ranges[1].first, 15.0, 1e-3);
  EXPECT_NEAR(ranges[1].second, 20.0, 1e-3);
}

TEST(ScreenCaptureRecorderCamera, AMidRecordingCameraThatCannotFollowTheScreenClockIsAbortedAndCanBeRetried) {
  Rig rig;
  rig.record(10.0);
  SyntheticCameraSystem::Behaviour noClock;
  noClock.noClock = true;
  rig.cameras->setBehaviour(noClock);
  const auto failure = rig.recorder->setCamera(true);
  ASSERT_TRUE(failure);
  EXPECT_EQ(codeOf(*failure), "CAPTURE_ERROR");
  EXPECT_EQ(failure->description(), "Could not synchronize camera and screen clocks");
  EXPECT_FALSE(rig.cameras->lastFeed()->isRunning());

  rig.cameras->setBehaviour({});
  EXPECT_FALSE(rig.recorder->setCamera(true));
  EXPECT_EQ(rig.cameras->feeds().size(), 2u) << "a fresh start";
  EXPECT_TRUE(rig.cameras->lastFeed()->isRunning());
  EXPECT_TRUE(rig.stop());
}

TEST(ScreenCaptureRecorderFailures, AClosedWindowReachesOnErrorAsTargetClosed) {
  Rig rig;
  rig.desktop->content.windows = {{55, {10, 10, 200, 120}, true}};
  rig.config.windowID = 55;
  FakeScreenStream& stream = rig.record(10.0);
  stream.failWhileRunning(StreamError{StreamError::Kind::targetGone, "window destroyed"});
  ASSERT_TRUE(test::run_until([&] { return !rig.errors.empty(); }));
  EXPECT_EQ(rig.errors[0].first, 0u);
  EXPECT_EQ(codeOf(rig.errors[0].second), "TARGET_CLOSED");
}

// A full disk fails the screen video's writer: the recording hears of it at
// once, not only when it is stopped, and the stop keeps what was written.
TEST(ScreenCaptureRecorderFailures, AFailingVideoWriterIsReportedAtOnce) {
  Rig rig;
  FakeScreenStream& stream = rig.record(10.0);
  ASSERT_TRUE(stream.emitFrame(seconds(10.5)));
  rig.recorder->waitForPendingSamples();
  const auto movie = rig.movie();
  const auto reportedBy = std::chrono::steady_clock::now() + 2s;
  movie.writer->fail("Could not write to recording.mov: No space left on device");
  ASSERT_TRUE(test::run_until([&] { return !rig.errors.empty(); }, 2s));
  EXPECT_LT(std::chrono::steady_clock::now(), reportedBy);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0].first, 0u);
  EXPECT_EQ(codeOf(rig.errors[0].second), "CAPTURE_ERROR");
  EXPECT_EQ(rig.errors[0].second.description(),
            "Asset writer error: Could not write to recording.mov: No space left on device");

  // More frames do not report it again; the stop fails with the writer's error
  // and removes nothing.
  ASSERT_TRUE(stream.emitFrame(seconds(11.0)));
  rig.recorder->waitForPendingSamples();
  const auto result = rig.stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().description(),
            "Asset writer error: Could not write to recording.mov: No space left on device");
  EXPECT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(movie.writer->cancelCalls(), 0);
  EXPECT_EQ(rig.recorder->state(), RecorderState::idle);
}

TEST(ScreenCaptureRecorderFailures, AStreamFailureBeforeTheFirstFrameFailsTheStart) {
  Rig rig;
  rig.start(3);
  FakeScreenStream& stream = rig.runningStream();
  stream.failWhileRunning(StreamError{StreamError::Kind::failed, "display unplugged"});
  const auto failure = rig.finishStart();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->description(), "display unplugged");
  ASSERT_TRUE(test::run_until([&] { return !rig.errors.empty(); }));
  EXPECT_EQ(rig.errors[0].first, 3u);
  EXPECT_EQ(rig.recorder->state(), RecorderState::idle);
}

}  // namespace
}  // namespace marvokel::daemon
