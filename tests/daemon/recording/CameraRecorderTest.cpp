#include "daemon/recording/CameraRecorder.h"
#include "daemon/recording/CameraStopper.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/files/FileIo.h"
#include "common/json/Json.h"
#include "support/FakeMediaWriter.h"
#include "support/FakeScreenStream.h"
#include "support/MediaProbes.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/SyntheticCamera.h"
#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

using media::MediaTime;
namespace fs = std::filesystem;

using test::media_time;

const CameraDevice kBuiltIn{"cam-built-in", "Built-in Camera"};
const CameraDevice kUsb{"cam-usb", "USB \"Pro\" Camera"};

// Makes every movie writer refuse to start.
class StartFailingWriters final : public media::WriterFactory {
 public:
  explicit StartFailingWriters(std::string error) : error_(std::move(error)) {}
  std::expected<media::MovieWriterHandle, std::string> movie(const media::MovieWriterSettings& settings) override {
    auto made = inner_.movie(settings);
    if (made) inner_.movies().back().writer->failStartWith(error_);
    return made;
  }
  std::expected<media::AudioWriterHandle, std::string> audio(const media::AudioWriterSettings& s) override {
    return inner_.audio(s);
  }

 private:
  media::FakeWriterFactory inner_;
  std::string error_;
};

class CameraRecorderTest : public ::testing::Test {
 public:  // the table of start failures arranges through these
  CameraRecorderTest()
      : cameras(std::make_shared<SyntheticCameraSystem>(std::vector<CameraDevice>{kBuiltIn, kUsb})),
        writers(std::make_shared<media::FakeWriterFactory>()),
        recorder(cameras, writers),
        moviePath((tree / "camera.mov").string()),
        metadataPath((tree / "camera.json").string()) {
    cameraClock.set(media_time(1000).value);
    screenClock.set(media_time(1000).value);
    cameras->setBehaviour({.formatSize = CameraSize{1280, 720}, .clock = &cameraClock});
  }

  void startRecording(bool paused = false) {
    recorder.configure(std::nullopt, std::nullopt, 30, moviePath);
    const auto failure = recorder.start(paused);
    ASSERT_FALSE(failure) << failure->description();
    feed = cameras->lastFeed();
    ASSERT_TRUE(feed);
    // Stands for the file the writer makes.
    ASSERT_TRUE(files::write_new_file(moviePath, "movie"));
  }

  media::FakeWriterFactory::Movie movie() const { return writers->movies().back(); }

  std::vector<double> appendedSeconds() const {
    std::vector<double> times;
    for (const auto& append : movie().video->appends()) times.push_back(append.pts.seconds());
    return times;
  }

  json::Json metadata() const {
    const auto text = files::read_file(metadataPath);
    EXPECT_TRUE(text) << "no camera.json";
    return text ? json::Json::parse(*text) : json::Json();
  }

  test::TempTree tree;
  test::FakeClock cameraClock;
  test::FakeClock screenClock;
  std::shared_ptr<SyntheticCameraSystem> cameras;
  std::shared_ptr<media::FakeWriterFactory> writers;
  CameraRecorder recorder;
  std::string moviePath;
  std::string metadataPath;
  std::shared_ptr<SyntheticCameraFeed> feed;
};

TEST_F(CameraRecorderTest, IdleRecorderStopsWithNothingAndAbortsHarmlessly) {
  EXPECT_EQ(recorder.stop(), std::nullopt);
  recorder.abort();
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_TRUE(writers->movies().empty());
}

TEST_F(CameraRecorderTest, SecondStartKeepsTheFirstRecording) {
  startRecording();
  recorder.configure("cam-usb", std::nullopt, 30, (tree / "other.mov").string());
  EXPECT_FALSE(recorder.start());
  EXPECT_EQ(cameras->feeds().size(), 1u);
  EXPECT_EQ(writers->movies().size(), 1u);
  EXPECT_EQ(movie().settings.path, moviePath) << "the first movie goes on";
  EXPECT_TRUE(cameras->feeds().front()->isRunning());
}

TEST_F(CameraRecorderTest, StartFailures) {
  struct Case {
    const char* what;
    std::function<void(CameraRecorderTest&)> arrange;
    std::optional<std::string> code;  // none: a platform failure
    std::string description;
  };
  const std::vector<Case> cases{
      {"no camera", [](CameraRecorderTest& t) { t.cameras->setDevices({}, std::nullopt); }, "CONFIGURATION_ERROR",
       "No camera device found"},
      {"input refused", [](CameraRecorderTest& t) { t.cameras->setBehaviour({.refuseInput = true}); },
       "CONFIGURATION_ERROR", "Cannot add camera input to capture session"},
      {"output refused", [](CameraRecorderTest& t) { t.cameras->setBehaviour({.refuseOutput = true}); },
       "CONFIGURATION_ERROR", "Cannot add video output to capture session"},
      {"camera not openable",
       [](CameraRecorderTest& t) {
         t.cameras->setBehaviour({.openError = CameraInputError{CameraInputError::Kind::accessDenied,
                                                                "Camera access denied"}});
       },
       std::nullopt, "Camera access denied"},
      {"writer not made", [](CameraRecorderTest& t) { t.writers->failCreation(t.moviePath, "No space left"); },
       std::nullopt, "No space left"},
  };
  for (const auto& c : cases) {
    cameras->setDevices({kBuiltIn}, kBuiltIn);
    cameras->setBehaviour({});
    c.arrange(*this);
    recorder.configure(std::nullopt, std::nullopt, 30, moviePath);
    const auto failure = recorder.start();
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->description(), c.description) << c.what;
    if (c.code) {
      ASSERT_NE(failure->recorderError(), nullptr) << c.what;
      EXPECT_EQ(failure->recorderError()->code(), *c.code) << c.what;
    } else {
      EXPECT_NE(failure->platformFailure(), nullptr) << c.what;
    }
    EXPECT_FALSE(recorder.isRecording()) << c.what;
    recorder.abort();
  }
}

TEST_F(CameraRecorderTest, UnconfiguredAndWriterStartFailures) {
  const auto unconfigured = recorder.start();
  ASSERT_TRUE(unconfigured);
  EXPECT_EQ(unconfigured->recorderError()->code(), "CONFIGURATION_ERROR");
  EXPECT_EQ(unconfigured->description(), "Camera output path not configured");

  CameraRecorder failing(cameras, std::make_shared<StartFailingWriters>("disk full"));
  failing.configure(std::nullopt, std::nullopt, 30, moviePath);
  const auto failure = failing.start();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->recorderError()->code(), "CAPTURE_ERROR");
  EXPECT_EQ(failure->description(), "Failed to start camera asset writer: disk full");
}

TEST_F(CameraRecorderTest, OldMovieIsReplacedAndTheWriterGetsTheCameraSize) {
  ASSERT_TRUE(files::write_new_file(moviePath, "left over"));
  cameras->setBehaviour({.formatSize = CameraSize{1279, 719}});
  recorder.configure(std::nullopt, "USB", 24, moviePath);
  ASSERT_FALSE(recorder.start());
  EXPECT_FALSE(fs::exists(moviePath));
  const auto settings = movie().settings;
  EXPECT_EQ(settings.path, moviePath);
  EXPECT_EQ(settings.width, 1278);
  EXPECT_EQ(settings.height, 718);
  EXPECT_EQ(settings.bitRate, 1278 * 718 * 8);
  EXPECT_EQ(settings.frameRate, 24);
  EXPECT_TRUE(settings.mirrored);
  EXPECT_EQ(recorder.deviceName(), kUsb.localizedName) << "the name containment pass";
  EXPECT_TRUE(cameras->lastFeed()->discardsLateFrames());
  EXPECT_TRUE(cameras->lastFeed()->isRunning());
}

TEST_F(CameraRecorderTest, ScreenModePlacesFramesOnTheScreenTimeline) {
  // The screen clock reads 500 s behind the camera clock.
  cameraClock.set(media_time(1000).value);
  screenClock.set(media_time(500).value);
  startRecording();
  const MediaTime origin = media_time(400);  // first screen frame, on the screen clock
  ASSERT_TRUE(recorder.syncWithScreenStart(origin, screenClock, MediaTime::zero()));

  ASSERT_TRUE(feed->deliver(media_time(900 - 0.040)));  // 40 ms before the screen's first frame
  ASSERT_TRUE(feed->deliver(media_time(900.010)));
  ASSERT_TRUE(feed->deliver(media_time(900.010)));      // not later than the last frame
  EXPECT_EQ(appendedSeconds(), (std::vector<double>{0.0, 0.010})) << "anchor copy at zero, then the frame";
  EXPECT_EQ(movie().writer->sessionStart(), MediaTime::zero());

  recorder.pause();
  ASSERT_TRUE(feed->deliver(media_time(910)));
  recorder.resumeWithScreenPause(media_time(5));
  EXPECT_FALSE(recorder.isPaused());
  ASSERT_TRUE(feed->deliver(media_time(920)));  // 20 s after the first screen frame
  EXPECT_EQ(appendedSeconds(), (std::vector<double>{0.0, 0.010, 15.0}));

  EXPECT_TRUE(recorder.syncWithScreenStart(media_time(0), screenClock, media_time(100))) << "a second sync changes nothing";
  ASSERT_TRUE(feed->deliver(media_time(921)));
  EXPECT_EQ(appendedSeconds().back(), 16.0);
}

TEST_F(CameraRecorderTest, ScreenSyncNeedsARunningSessionWithAClock) {
  EXPECT_FALSE(recorder.syncWithScreenStart(media_time(1), screenClock, MediaTime::zero()));
  cameras->setBehaviour({.noClock = true});
  recorder.configure(std::nullopt, std::nullopt, 30, moviePath);
  ASSERT_FALSE(recorder.start());
  EXPECT_FALSE(recorder.syncWithScreenStart(media_time(1), screenClock, MediaTime::zero()));
}

TEST_F(CameraRecorderTest, VideoStartModeStartsAtTheFirstFrameAfterTheSignal) {
  startRecording();
  for (double t : {10.000, 10.100, 10.200}) ASSERT_TRUE(feed->deliver(media_time(t)));
  recorder.syncWithVideoStart();
  ASSERT_TRUE(feed->deliver(media_time(10.5)));
  ASSERT_TRUE(feed->deliver(media_time(10.6)));
  EXPECT_EQ(appendedSeconds(), (std::vector<double>{0.0, 0.1})) << "no anchor, buffered frames discarded";

  // Pause at movie time 3.0, resume 4 s later; frames every 0.1 s.
  ASSERT_TRUE(feed->deliver(media_time(13.5)));
  recorder.pause();
  ASSERT_TRUE(feed->deliver(media_time(15.5)));  // dropped while paused
  recorder.resume();
  ASSERT_TRUE(feed->deliver(media_time(17.5)));  // lands on 3.0 again: dropped
  ASSERT_TRUE(feed->deliver(media_time(17.6)));
  const auto times = appendedSeconds();
  ASSERT_EQ(times.size(), 4u);
  EXPECT_DOUBLE_EQ(times[2], 3.0);
  EXPECT_NEAR(times[3], 3.1, 1e-9);

  const auto files = recorder.stop();
  ASSERT_TRUE(files && files->metadataPath);
  const auto meta = metadata()["meta"];
  EXPECT_EQ(meta["syncOffsetMs"], 200.0);
  EXPECT_EQ(meta["synced"], true);
  EXPECT_EQ(meta["duration"], 3.1);
}

TEST_F(CameraRecorderTest, OnlyTheSixNewestFramesWaitButTheOffsetCountsFromTheFirst) {
  startRecording();
  for (int i = 0; i <= 8; ++i) ASSERT_TRUE(feed->deliver(media_time(10.0 + i * 0.1)));
  recorder.syncWithVideoStart();
  ASSERT_TRUE(feed->deliver(media_time(11.0)));
  ASSERT_TRUE(recorder.stop());
  EXPECT_EQ(metadata()["meta"]["syncOffsetMs"], 800.0);
}

TEST_F(CameraRecorderTest, NeverSynchronisedWritesNothingAndAbandonsTheMovie) {
  startRecording();
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(feed->deliver(media_time(1 + i * 0.033)));
  EXPECT_TRUE(movie().video->appends().empty());
  const auto writer = movie().writer;
  const auto files = recorder.stop();
  ASSERT_TRUE(files);
  EXPECT_EQ(files->videoPath, std::nullopt);
  EXPECT_EQ(files->metadataPath, std::nullopt);
  EXPECT_EQ(writer->cancelCalls(), 1);
  EXPECT_FALSE(fs::exists(moviePath));
  EXPECT_FALSE(fs::exists(metadataPath));
  EXPECT_TRUE(feed->isRemoved());
}

TEST_F(CameraRecorderTest, StopFinishesTheMovieAndDescribesIt) {
  recorder.configure("gone", "Nothing Like It", 30, moviePath);
  ASSERT_FALSE(recorder.start());
  feed = cameras->lastFeed();
  ASSERT_TRUE(files::write_new_file(moviePath, "movie"));
  ASSERT_TRUE(recorder.syncWithScreenStart(media_time(999), screenClock, MediaTime::zero()));
  ASSERT_TRUE(feed->deliver(media_time(1000.5)));
  ASSERT_TRUE(feed->deliver(media_time(1002.25)));
  recorder.setVisibleRanges({{0, 1.5}, {2, 3.25}});

  const auto files = recorder.stop();
  ASSERT_TRUE(files);
  EXPECT_EQ(files->videoPath, moviePath);
  EXPECT_EQ(files->metadataPath, metadataPath);
  EXPECT_TRUE(movie().video->markedAsFinished());
  EXPECT_EQ(movie().writer->status(), media::MediaWriter::Status::completed);
  EXPECT_FALSE(recorder.isRecording());

  const auto doc = metadata();
  EXPECT_EQ(doc["videoFile"], "camera.mov");
  const auto meta = doc["meta"];
  EXPECT_EQ(meta["deviceId"], "cam-built-in") << "the default camera stood in";
  EXPECT_EQ(meta["deviceName"], "Built-in Camera");
  EXPECT_EQ(meta["width"], 1280);
  EXPECT_EQ(meta["height"], 720);
  EXPECT_EQ(meta["duration"], 3.25);
  EXPECT_EQ(meta["frameRate"], 30);
  EXPECT_EQ(meta["syncOffsetMs"], 0.0);
  EXPECT_EQ(meta["synced"], true);
  EXPECT_EQ(meta["visibleRanges"], (json::Json::array({{{"start", 0.0}, {"end", 1.5}}, {{"start", 2.0}, {"end", 3.25}}})));
  EXPECT_EQ(recorder.stop(), std::nullopt) << "idle again";
}

TEST_F(CameraRecorderTest, SuspendedFramesAreLeftOutAndTheMovieEndsAtTheLastWrittenFrame) {
  startRecording();
  recorder.syncWithVideoStart();
  ASSERT_TRUE(feed->deliver(media_time(5.0)));
  ASSERT_TRUE(feed->deliver(media_time(5.5)));
  recorder.suspend();
  EXPECT_TRUE(recorder.isSuspended());
  ASSERT_TRUE(feed->deliver(media_time(6.0)));
  ASSERT_TRUE(feed->deliver(media_time(7.0)));
  EXPECT_EQ(appendedSeconds(), (std::vector<double>{0.0, 0.5}));
  ASSERT_TRUE(recorder.stop());
  EXPECT_EQ(metadata()["meta"]["duration"], 0.5);
}

TEST_F(CameraRecorderTest, UnsuspendContinuesWithoutAGap) {
  startRecording();
  recorder.syncWithVideoStart();
  ASSERT_TRUE(feed->deliver(media_time(5.0)));
  ASSERT_TRUE(feed->deliver(media_time(5.1)));
  recorder.suspend();
  recorder.unsuspend();
  ASSERT_TRUE(feed->deliver(media_time(9.1)));  // takes up the gap: lands on 0.1, dropped
  ASSERT_TRUE(feed->deliver(media_time(9.2)));
  const auto times = appendedSeconds();
  ASSERT_EQ(times.size(), 3u);
  EXPECT_NEAR(times[2], 0.2, 1e-9);
}

TEST_F(CameraRecorderTest, StartedPausedWaitsForTheScreen) {
  startRecording(true);
  ASSERT_TRUE(recorder.syncWithScreenStart(media_time(1000), screenClock, media_time(2)));
  ASSERT_TRUE(feed->deliver(media_time(1003)));
  EXPECT_TRUE(movie().video->appends().empty());
  recorder.resumeWithScreenPause(media_time(2));
  ASSERT_TRUE(feed->deliver(media_time(1004)));
  EXPECT_EQ(appendedSeconds(), (std::vector<double>{0.0, 2.0}));
}

TEST_F(CameraRecorderTest, FramesTheWriterCannotTakeAreDropped) {
  startRecording();
  recorder.syncWithVideoStart();
  movie().video->setReady(false);
  ASSERT_TRUE(feed->deliver(media_time(1)));
  movie().video->setReady(true);
  movie().video->failAppends(true);
  ASSERT_TRUE(feed->deliver(media_time(2)));
  EXPECT_TRUE(movie().video->appends().empty());
  movie().video->failAppends(false);
  ASSERT_TRUE(feed->deliver(media_time(3)));
  EXPECT_EQ(appendedSeconds(), (std::vector<double>{0.0, 1.0})) << "the anchor copy comes first";
}

TEST_F(CameraRecorderTest, AFailedFinishAbandonsTheMovie) {
  startRecording();
  recorder.syncWithVideoStart();
  ASSERT_TRUE(feed->deliver(media_time(1)));
  movie().writer->failFinishWith("encoder gone");
  const auto files = recorder.stop();
  ASSERT_TRUE(files);
  EXPECT_FALSE(files->videoPath);
  EXPECT_FALSE(fs::exists(moviePath));
  EXPECT_FALSE(fs::exists(metadataPath));
}

TEST_F(CameraRecorderTest, AbortCancelsAndDeletes) {
  startRecording();
  recorder.syncWithVideoStart();
  ASSERT_TRUE(feed->deliver(media_time(1)));
  ASSERT_TRUE(files::write_new_file(metadataPath, "{}"));
  const auto writer = movie().writer;
  recorder.abort();
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(writer->cancelCalls(), 1);
  EXPECT_FALSE(fs::exists(moviePath));
  EXPECT_FALSE(fs::exists(metadataPath));
  EXPECT_TRUE(feed->isRemoved());
  EXPECT_FALSE(feed->deliver(media_time(2)));
}

// The camera's stop runs off the calling (main) thread: its answer comes back
// there, or the time limit comes first and the camera stays busy until its
// movie is done.
TEST_F(CameraRecorderTest, TheStopperAnswersOnTheMainThreadWithinItsTimeLimit) {
  using namespace std::chrono_literals;
  test::qt_app();
  const std::shared_ptr<CameraRecorder> shared(std::shared_ptr<CameraRecorder>{}, &recorder);
  struct Answer {
    int given = 0;
    std::optional<std::string> path;
  };

  {
    CameraStopper stopper(shared, 5s);
    startRecording();
    recorder.syncWithVideoStart();
    ASSERT_TRUE(feed->deliver(media_time(10.5)));
    Answer answer;
    stopper.stop([&](std::optional<std::string> path) { answer = {answer.given + 1, std::move(path)}; });
    ASSERT_TRUE(test::run_until([&] { return answer.given > 0; }));
    EXPECT_EQ(answer.path, moviePath);
    EXPECT_FALSE(stopper.busy());
  }

  CameraStopper stopper(shared, 300ms);
  startRecording();
  recorder.syncWithVideoStart();
  ASSERT_TRUE(feed->deliver(media_time(20.5)));
  movie().writer->holdFinish();  // the movie takes its time to finish
  Answer answer;
  const auto asked = std::chrono::steady_clock::now();
  stopper.stop([&](std::optional<std::string> path) { answer = {answer.given + 1, std::move(path)}; });
  EXPECT_EQ(answer.given, 0) << "the caller does not wait";
  ASSERT_TRUE(test::run_until([&] { return answer.given > 0; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 300ms);
  EXPECT_EQ(answer.path, std::nullopt) << "out of time: no movie";
  EXPECT_TRUE(stopper.busy());

  movie().writer->releaseFinish();
  ASSERT_TRUE(test::run_until([&] { return !stopper.busy(); }));
  // The camera's late answer is queued by now; it is not passed on.
  QCoreApplication::processEvents();
  EXPECT_EQ(answer.given, 1);
  EXPECT_EQ(answer.path, std::nullopt);
}

}  // namespace
}  // namespace marvokel::daemon
