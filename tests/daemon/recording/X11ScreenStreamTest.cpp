// The X11 screen stream on the test desktop: pacing, window pixels,
// exclusions, a closing window and system audio from the null sink's monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "daemon/recording/ScreenStream.h"
#include "platform/Displays.h"
#include "platform/Windows.h"
#include "support/Collector.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using namespace std::chrono_literals;
using media::MediaTime;

class Output final : public ScreenStreamOutput {
 public:
  explicit Output(thread::SerialQueue& queue) : queue_(queue) {}
  // Samples with a picture are frames; every sample's status is kept too.
  void streamDidOutputScreen(const ScreenSample& sample) override {
    if (!queue_.isCurrent()) offQueue = true;
    statuses.add({sample.info.status, sample.pts, sample.image != nullptr});
    if (!sample.image) return;
    if (holdsBuffers) {
      std::lock_guard lock(mutex_);
      held_.push_back(sample);
    }
    // A copy: holding the stream's own buffers would use up its queue depth.
    ScreenSample kept = sample;
    kept.image = std::make_shared<media::PixelBuffer>(*sample.image);
    frames.add(std::move(kept));
  }
  void streamDidOutputAudio(const media::AudioChunk& chunk) override {
    if (!queue_.isCurrent()) offQueue = true;
    audio.add(chunk);
  }
  void streamDidStop(const StreamError& error) override { stops.add(error); }
  // Lets go of the stream's buffers that `holdsBuffers` kept.
  void release() {
    std::lock_guard lock(mutex_);
    holdsBuffers = false;
    held_.clear();
  }

  struct Status {
    FrameInfo::Status status;
    MediaTime pts;
    bool picture;
  };
  test::Collector<ScreenSample> frames;
  test::Collector<Status> statuses;
  test::Collector<media::AudioChunk> audio;
  test::Collector<StreamError> stops;
  std::atomic<bool> offQueue{false};
  // Keeps every frame's own buffer, as a handler that never lets go would.
  std::atomic<bool> holdsBuffers{false};

 private:
  thread::SerialQueue& queue_;
  std::mutex mutex_;
  std::vector<ScreenSample> held_;  // guarded by mutex_
};

// Waits for a stream operation's answer.
std::optional<StreamError> await(const std::function<void(std::function<void(std::optional<StreamError>)>)>& call) {
  test::Collector<std::optional<StreamError>> answers;
  call([&answers](std::optional<StreamError> error) { answers.add(error); });
  EXPECT_TRUE(answers.waitFor([](const auto& a) { return !a.empty(); })) << "no answer";
  const auto items = answers.items();
  return items.empty() ? std::optional<StreamError>(StreamError{StreamError::Kind::failed, "no answer"}) : items[0];
}

std::uint32_t rgbAt(const media::PixelBuffer& frame, int x, int y) {
  const std::uint8_t* p = frame.row(y) + x * 4;
  return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// BT.709 limited-range Y, Cb, Cr of an RGB colour: what a movie holds for it.
std::array<int, 3> yuv709(std::uint32_t rgb) {
  const double r = (rgb >> 16 & 255) / 255.0, g = (rgb >> 8 & 255) / 255.0, b = (rgb & 255) / 255.0;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return {int(std::lround(16 + 219 * y)), int(std::lround(128 + 224 * (b - y) / 1.8556)),
          int(std::lround(128 + 224 * (r - y) / 1.5748))};
}

std::array<int, 3> yuvAt(const media::PixelBuffer& frame, int x, int y) {
  return {frame.plane(0)[y * frame.planeStride(0) + x], frame.plane(1)[y / 2 * frame.planeStride(1) + x / 2],
          frame.plane(2)[y / 2 * frame.planeStride(2) + x / 2]};
}

platform::Rect boundsOf(std::uint32_t window) {
  for (const auto& w : platform::listWindows()) {
    if (w.id == window) return w.bounds;
  }
  ADD_FAILURE() << "window " << window << " is not listed";
  return {};
}

class X11ScreenStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication(); }

  std::unique_ptr<ScreenStream> make(StreamFilter filter, StreamConfiguration configuration) {
    return x11ScreenStreamFactory()->make(std::move(filter), configuration, output, handler);
  }

  thread::SerialQueue handler{"test-handler"};
  Output output{handler};
};

// Repaints a test window in alternating colours until dropped.
class Animator {
 public:
  explicit Animator(test::TestWindows& windows, std::size_t window = 0)
      : thread_([this, &windows, window] {
          for (std::uint32_t i = 0; !stop_; ++i) windows.recolour(window, i % 2 == 0 ? 0x11aa55 : 0x5511aa);
        }) {}
  ~Animator() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(X11ScreenStreamTest, DisplayFramesFollowDrawingPacedAtTheFrameInterval) {
  test::TestWindows windows({"200x150+100+100:rec-animated:11aa55"});
  const auto display = platform::listDisplays().at(0);
  StreamConfiguration configuration;
  configuration.width = display.frame.width;
  configuration.height = display.frame.height;
  configuration.minimumFrameInterval = MediaTime::make(1, 20);
  configuration.scalesToFit = false;
  auto stream = make({std::nullopt, display.id, {}}, configuration);
  const MediaTime before = media::monotonicClock().now();
  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  {
    Animator animator(windows);
    ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return f.size() >= 10; }, 15s));
  }
  ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
  stream.reset();
  handler.sync([] {});

  const auto frames = output.frames.items();
  EXPECT_FALSE(output.offQueue);
  EXPECT_GE(frames.front().pts, before);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(frames[i].image);
    EXPECT_EQ(frames[i].image->width, display.frame.width);
    EXPECT_EQ(frames[i].image->height, display.frame.height);
    EXPECT_EQ(frames[i].info.status, FrameInfo::Status::complete);
    EXPECT_EQ(frames[i].info.contentRect, (RectD{0, 0, double(display.frame.width), double(display.frame.height)}));
    // Grabs keep to a fixed schedule, stamped when they wake: one woken late
    // is followed by one sooner, but never by a burst.
    if (i > 0) {
      EXPECT_GE((frames[i].pts - frames[i - 1].pts).seconds(), 0.025) << "frame " << i;
    }
  }
  // Never faster than the interval on average.
  EXPECT_GE((frames.back().pts - frames.front().pts).seconds() / double(frames.size() - 1), 0.045);
  EXPECT_TRUE(output.stops.items().empty());
}

// A drawing that comes while the stream has found nothing new is grabbed as
// it comes, not at the next tick: content drawn at the frame rate is then
// looked at just after each of its changes, where a fixed tick beside them
// shows one picture twice and loses the next. Frames still come no sooner
// than an interval apart, and a stop ends the wait for a drawing at once.
TEST_F(X11ScreenStreamTest, ADrawingAfterAQuietTickIsGrabbedAsItComesAndFramesStayAnIntervalApart) {
  test::TestWindows windows({"120x90+100+100:rec-aligned:11aa55"});
  const auto display = platform::listDisplays().at(0);
  StreamConfiguration configuration;
  configuration.width = display.frame.width;
  configuration.height = display.frame.height;
  configuration.minimumFrameInterval = MediaTime::make(1, 1);
  configuration.scalesToFit = false;
  // A pixel of the window that shows its colour (its checker's first square).
  const platform::Rect where = boundsOf(windows.ids()[0]);
  const int x = where.x - display.frame.x + 2, y = where.y - display.frame.y + 2;
  auto stream = make({std::nullopt, display.id, {}}, configuration);
  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return !f.empty(); }));
  const auto idleAfter = [&](MediaTime since) {
    return output.statuses.waitFor([&](const auto& all) {
      return std::any_of(all.begin(), all.end(), [&](const Output::Status& s) {
        return s.status == FrameInfo::Status::idle && s.pts > since;
      });
    }, 10s);
  };
  const auto seconds = [](MediaTime t) { return t.seconds(); };

  // A quiet tick, then a drawing well inside the next interval (the sleep
  // places it there): a tick-bound grab would show it about 0.6 s late.
  ASSERT_TRUE(idleAfter(output.frames.items().back().pts));
  std::this_thread::sleep_for(1400ms);
  const MediaTime drawn = media::monotonicClock().now();
  windows.recolour(0, 0xaa2211);
  ASSERT_TRUE(output.frames.waitFor([&](const auto& f) { return f.back().pts > drawn; }, 10s));
  const MediaTime grabbed = output.frames.items().back().pts;
  EXPECT_LT(seconds(grabbed - drawn), 0.3);
  EXPECT_EQ(rgbAt(*output.frames.items().back().image, x, y), 0xaa2211u);

  // Drawn again soon after: it waits for the interval to end.
  std::this_thread::sleep_for(300ms);
  windows.recolour(0, 0x2211aa);
  ASSERT_TRUE(output.frames.waitFor([&](const auto& f) { return f.back().pts > grabbed; }, 10s));
  EXPECT_GE(seconds(output.frames.items().back().pts - grabbed), 0.95);
  EXPECT_EQ(rgbAt(*output.frames.items().back().image, x, y), 0x2211aau);

  // Stopped while waiting for a drawing (a quiet tick, then into the next
  // interval): the answer does not wait for the end of that interval.
  ASSERT_TRUE(idleAfter(output.frames.items().back().pts));
  std::this_thread::sleep_for(1300ms);
  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 300ms);
  EXPECT_TRUE(output.stops.items().empty());
}

// A picture drawn once an interval by a clock a little ahead of the
// stream's: grabs at a fixed tick would come to lie just before its changes
// and, from there, see two changes in one interval and lose one. Every
// picture reaches a frame, and frames still come about an interval apart.
TEST_F(X11ScreenStreamTest, ContentDrawnOnceAnIntervalALittleFasterLosesNoPicture) {
  test::TestWindows windows({"120x90+100+100:rec-ahead:202020"});
  const auto display = platform::listDisplays().at(0);
  const platform::Rect where = boundsOf(windows.ids()[0]);
  StreamConfiguration configuration;
  configuration.width = where.width;
  configuration.height = where.height;
  configuration.sourceRect = RectD{double(where.x - display.frame.x), double(where.y - display.frame.y),
                                   double(where.width), double(where.height)};
  constexpr auto kInterval = 100ms;
  configuration.minimumFrameInterval = MediaTime::make(1, 10);
  configuration.scalesToFit = false;
  auto stream = make({std::nullopt, display.id, {}}, configuration);
  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return !f.empty(); }));

  // From half an interval after the first frame, 2 % faster than the
  // stream: over 60 pictures the drift adds up to more than an interval.
  constexpr int kPictures = 60;
  const auto colourOf = [](int i) { return 0x300000u | std::uint32_t(i) << 8 | 0x40u; };
  const auto start = std::chrono::steady_clock::now() + kInterval / 2;
  for (int i = 0; i < kPictures; ++i) {
    std::this_thread::sleep_until(start + i * kInterval * 49 / 50);  // the content's own clock
    windows.recolour(0, colourOf(i));
  }
  ASSERT_TRUE(output.frames.waitFor([&](const auto& f) { return rgbAt(*f.back().image, 2, 2) == colourOf(kPictures - 1); },
                                    5s));
  ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);

  const auto frames = output.frames.items();
  std::vector<bool> shown(kPictures, false);
  for (const ScreenSample& frame : frames) {
    const std::uint32_t colour = rgbAt(*frame.image, 2, 2);
    if ((colour & 0xff00ffu) == 0x300040u && (colour >> 8 & 0xff) < kPictures) shown[colour >> 8 & 0xff] = true;
  }
  for (int i = 0; i < kPictures; ++i) EXPECT_TRUE(shown[i]) << "picture " << i << " never reached a frame";
  // Stamped when they wake: one woken late may be followed by one sooner, but never by a burst.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE((frames[i].pts - frames[i - 1].pts).seconds(), 0.05) << "frame " << i;
  }
  EXPECT_GE((frames.back().pts - frames.front().pts).seconds() / double(frames.size() - 1), 0.095);
}

// Later frames read again only where something was drawn: a change in one
// window shows exactly, and the rest of the screen keeps its pixels.
TEST_F(X11ScreenStreamTest, ADrawnPartOfTheDisplayReachesTheNextFrameAndTheRestStays) {
  test::TestWindows windows({"160x120+100+100:rec-still:3366cc", "96x64+500+300:rec-changed:11aa55"});
  const platform::Rect still = boundsOf(windows.ids()[0]);
  const platform::Rect changed = boundsOf(windows.ids()[1]);
  const auto display = platform::listDisplays().at(0);
  StreamConfiguration configuration;
  configuration.width = display.frame.width;
  configuration.height = display.frame.height;
  configuration.minimumFrameInterval = MediaTime::make(1, 30);
  configuration.scalesToFit = false;
  auto stream = make({std::nullopt, display.id, {}}, configuration);
  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return !f.empty(); }));

  const auto pixelsMatch = [&](const media::PixelBuffer& frame, const platform::Rect& where, std::uint32_t colour) {
    for (int y = 0; y < where.height; y += 5) {
      for (int x = 0; x < where.width; x += 3) {
        const int fx = where.x - display.frame.x + x, fy = where.y - display.frame.y + y;
        if (rgbAt(frame, fx, fy) != test::checkerColour(colour, x, y)) return false;
      }
    }
    return true;
  };
  for (const std::uint32_t colour : {0xaa2211u, 0x2211aau}) {
    SCOPED_TRACE(colour);
    windows.recolour(1, colour);
    const MediaTime drawn = media::monotonicClock().now();
    ASSERT_TRUE(output.frames.waitFor([&](const auto& f) { return f.back().pts > drawn; }));
    const ScreenSample after = output.frames.items().back();
    EXPECT_TRUE(pixelsMatch(*after.image, changed, colour));
    EXPECT_TRUE(pixelsMatch(*after.image, still, 0x3366cc));
  }
  ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
}

TEST_F(X11ScreenStreamTest, AnAreaWhereNothingIsDrawnGivesItsFirstFrameThenIdleStatusesAndAStopStatus) {
  test::TestWindows windows({"120x90+100+100:rec-busy:11aa55"});
  const auto display = platform::listDisplays().at(0);
  StreamConfiguration quiet;
  quiet.width = 100;
  quiet.height = 100;
  quiet.minimumFrameInterval = MediaTime::make(1, 60);
  quiet.scalesToFit = false;
  quiet.sourceRect = RectD{double(display.frame.width - 150), double(display.frame.height - 150), 100, 100};
  auto area = make({std::nullopt, display.id, {}}, quiet);

  // A second stream on the window that is drawn into tells how time goes by.
  thread::SerialQueue witnessQueue{"test-witness"};
  Output witness{witnessQueue};
  StreamConfiguration busy;
  busy.width = 120;
  busy.height = 90;
  busy.minimumFrameInterval = MediaTime::make(1, 30);
  auto window = x11ScreenStreamFactory()->make({windows.ids()[0], 0, {}}, busy, witness, witnessQueue);

  ASSERT_EQ(await([&](auto done) { area->startCapture(done); }), std::nullopt);
  ASSERT_EQ(await([&](auto done) { window->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return !f.empty(); }));
  {
    Animator animator(windows);
    ASSERT_TRUE(witness.frames.waitFor([](const auto& f) { return f.size() >= 10; }, 15s));
  }
  handler.sync([] {});
  EXPECT_EQ(output.frames.items().size(), 1u);
  // The still area still tells that time goes by: an idle status (no picture)
  // for each interval after its one frame.
  const auto idle = output.statuses.items();
  ASSERT_GE(idle.size(), 5u);
  EXPECT_EQ(idle.front().status, FrameInfo::Status::complete);
  EXPECT_TRUE(idle.front().picture);
  for (std::size_t i = 1; i < idle.size(); ++i) {
    EXPECT_EQ(idle[i].status, FrameInfo::Status::idle) << "sample " << i;
    EXPECT_FALSE(idle[i].picture) << "sample " << i;
    EXPECT_GT(idle[i].pts, idle[i - 1].pts) << "sample " << i;
  }
  ASSERT_EQ(await([&](auto done) { window->stopCapture(done); }), std::nullopt);
  ASSERT_EQ(await([&](auto done) { area->stopCapture(done); }), std::nullopt);
  handler.sync([] {});
  // A stop ends with one stop status; a second stop and the stream's end add nothing.
  const auto stopped = output.statuses.items();
  EXPECT_EQ(stopped.back().status, FrameInfo::Status::stopped);
  EXPECT_FALSE(stopped.back().picture);
  ASSERT_EQ(await([&](auto done) { area->stopCapture(done); }), std::nullopt);
  area.reset();
  handler.sync([] {});
  const auto after = output.statuses.items();
  EXPECT_EQ(std::count_if(after.begin(), after.end(),
                          [](const Output::Status& s) { return s.status == FrameInfo::Status::stopped; }),
            1);
}



TEST_F(X11ScreenStreamTest, ABusyHandlerQueueHoldsAtMostQueueDepthFramesAndTheRestAreSkipped) {
  test::TestWindows windows({"120x90+100+100:rec-queue:11aa55"});
  StreamConfiguration configuration;
  configuration.width = 120;
  configuration.height = 90;
  configuration.minimumFrameInterval = MediaTime::make(1, 60);
  configuration.queueDepth = 2;
  auto stream = make({windows.ids()[0], 0, {}}, configuration);
  // A second stream on its own queue tells how time goes by.
  thread::SerialQueue witnessQueue{"test-witness"};
  Output witness{witnessQueue};
  auto clock = x11ScreenStreamFactory()->make({windows.ids()[0], 0, {}}, configuration, witness, witnessQueue);

  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return !f.empty(); }));
  ASSERT_EQ(await([&](auto done) { clock->startCapture(done); }), std::nullopt);
  std::promise<void> release;
  handler.async([gate = release.get_future().share()] { gate.wait(); });
  MediaTime released;
  {
    Animator animator(windows);
    ASSERT_TRUE(witness.frames.waitFor([](const auto& f) { return f.size() >= 15; }, 15s));
    released = media::monotonicClock().now();
    release.set_value();
    const std::size_t before = output.frames.items().size();
    ASSERT_TRUE(output.frames.waitFor([&](const auto& f) { return f.size() > before + 3; }, 15s));
  }
  const auto frames = output.frames.items();
  const auto held = std::count_if(frames.begin() + 1, frames.end(), [&](const ScreenSample& f) { return f.pts < released; });
  EXPECT_EQ(held, 2) << "frames captured while the handler queue was busy";
  ASSERT_EQ(await([&](auto done) { clock->stopCapture(done); }), std::nullopt);
  ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
}

// The queue depth counts the buffers the handler holds: with all of them held
// frames are skipped, and once one is free the picture the skipped frames
// read arrives, though nothing was drawn since.
TEST_F(X11ScreenStreamTest, AChangeSkippedWhileTheHandlerHoldsEveryBufferArrivesOnceOneIsFree) {
  test::TestWindows windows({"120x90+100+100:rec-held:11aa55", "120x90+400+100:rec-ticking:3366cc"});
  StreamConfiguration configuration;
  configuration.width = 120;
  configuration.height = 90;
  configuration.minimumFrameInterval = MediaTime::make(1, 60);
  configuration.queueDepth = 1;
  output.holdsBuffers = true;
  auto stream = make({windows.ids()[0], 0, {}}, configuration);
  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return !f.empty(); }));

  // The one buffer is held: this change is read, but no frame can carry it yet.
  const MediaTime changed = media::monotonicClock().now();
  windows.recolour(0, 0xaa2211);
  {
    // A stream of the other window tells how time goes by.
    thread::SerialQueue witnessQueue{"test-witness"};
    Output witness{witnessQueue};
    auto clock = x11ScreenStreamFactory()->make({windows.ids()[1], 0, {}}, configuration, witness, witnessQueue);
    Animator animator(windows, 1);
    ASSERT_EQ(await([&](auto done) { clock->startCapture(done); }), std::nullopt);
    ASSERT_TRUE(witness.frames.waitFor([](const auto& f) { return f.size() >= 12; }, 15s));
    ASSERT_EQ(await([&](auto done) { clock->stopCapture(done); }), std::nullopt);
  }
  EXPECT_LE(output.frames.items().back().pts, changed) << "a frame came without a free buffer";

  handler.sync([&] { output.release(); });
  ASSERT_TRUE(output.frames.waitFor([&](const auto& f) { return f.back().pts > changed; }, 15s))
      << "the skipped change never arrived";
  const ScreenSample after = output.frames.items().back();
  for (const auto& [x, y] : {std::pair{0, 0}, {12, 37}, {119, 89}}) {
    EXPECT_EQ(rgbAt(*after.image, x, y), test::checkerColour(0xaa2211, x, y)) << x << "," << y;
  }
  ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
}

TEST_F(X11ScreenStreamTest, WindowRecordingDeliversTheWindowsPixelsAndEndsWhenItCloses) {
  auto windows = std::make_unique<test::TestWindows>(std::vector<std::string>{"160x120+200+150:rec-window:3366cc"});
  const std::uint32_t id = windows->ids()[0];
  StreamConfiguration configuration;
  configuration.width = 160;
  configuration.height = 120;
  configuration.minimumFrameInterval = MediaTime::make(1, 30);
  auto stream = make({id, 0, {}}, configuration);
  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return !f.empty(); }));
  const ScreenSample first = output.frames.items().front();
  EXPECT_EQ(first.info.contentRect, (RectD{0, 0, 160, 120}));
  for (const auto& [x, y] : {std::pair{0, 0}, {8, 0}, {12, 37}, {159, 119}, {80, 64}}) {
    EXPECT_EQ(rgbAt(*first.image, x, y), test::checkerColour(0x3366cc, x, y)) << x << "," << y;
  }

  windows.reset();
  ASSERT_TRUE(output.stops.waitFor([](const auto& s) { return !s.empty(); })) << "the stream did not stop";
  const auto stops = output.stops.items();
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].kind, StreamError::Kind::targetGone);
}

TEST_F(X11ScreenStreamTest, ExcludedWindowsAreLeftOutUntilTheFilterChanges) {
  test::RootPixmap wallpaper([](int, int) { return 0x204060u; });
  test::TestWindows windows({"120x90+400+300:rec-excluded:cc3300"});
  const std::uint32_t id = windows.ids()[0];
  const platform::Rect bounds = boundsOf(id);
  const auto display = platform::listDisplays().at(0);
  StreamConfiguration configuration;
  configuration.width = bounds.width;
  configuration.height = bounds.height;
  configuration.minimumFrameInterval = MediaTime::make(1, 30);
  configuration.scalesToFit = false;
  configuration.sourceRect = RectD{double(bounds.x - display.frame.x), double(bounds.y - display.frame.y),
                                   double(bounds.width), double(bounds.height)};
  auto stream = make({std::nullopt, display.id, {id}}, configuration);
  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.frames.waitFor([](const auto& f) { return !f.empty(); }));
  const ScreenSample without = output.frames.items().front();
  EXPECT_EQ(rgbAt(*without.image, 0, 0), 0x204060u);
  EXPECT_EQ(rgbAt(*without.image, bounds.width / 2, bounds.height / 2), 0x204060u);

  ASSERT_EQ(await([&](auto done) { stream->updateContentFilter({std::nullopt, display.id, {}}, done); }),
            std::nullopt);
  const MediaTime swapped = media::monotonicClock().now();
  ASSERT_TRUE(output.frames.waitFor([&](const auto& f) { return f.back().pts > swapped; }));
  const ScreenSample with = output.frames.items().back();
  EXPECT_EQ(rgbAt(*with.image, 0, 0), test::checkerColour(0xcc3300, 0, 0));
  EXPECT_EQ(rgbAt(*with.image, 9, 3), test::checkerColour(0xcc3300, 9, 3));
  ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
}

// A recording's frames come as the movie's 4:2:0 planes: the screen as it
// is, and with a window left out, what lies beneath it.
TEST_F(X11ScreenStreamTest, FramesIn420HoldTheScreensColoursAndLeaveOutExcludedWindows) {
  test::RootPixmap wallpaper([](int, int) { return 0x204060u; });
  test::TestWindows windows({"120x90+400+300:rec-yuv-kept:aa2211", "64x48+580+300:rec-yuv-excluded:2255cc"});
  const platform::Rect kept = boundsOf(windows.ids()[0]);
  const platform::Rect excluded = boundsOf(windows.ids()[1]);
  const auto display = platform::listDisplays().at(0);
  // Odd sizes: the frames are a pixel smaller each way.
  const platform::Rect area{kept.x - 10, kept.y - 10, excluded.right() + 10 - (kept.x - 10) + 1,
                            std::max(kept.bottom(), excluded.bottom()) + 10 - (kept.y - 10) + 1};
  const auto near = [](std::array<int, 3> seen, std::array<int, 3> expected) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(seen[i] - expected[i]) > 2) return false;
    return true;
  };
  // Where in the frame the middle of a window's first checker cell (its colour)
  // and of its second (black) lie.
  const auto cell = [&](const platform::Rect& window, int index) {
    return std::pair{window.x - area.x + 4 + 8 * index, window.y - area.y + 4};
  };
  for (const bool leftOut : {false, true}) {
    SCOPED_TRACE(leftOut ? "the second window left out" : "every window");
    thread::SerialQueue queue{"test-yuv"};
    Output seen{queue};
    StreamConfiguration configuration;
    configuration.width = area.width;
    configuration.height = area.height;
    configuration.pixelFormat = media::PixelBuffer::Format::yuv420;
    configuration.minimumFrameInterval = MediaTime::make(1, 30);
    configuration.scalesToFit = false;
    configuration.sourceRect = RectD{double(area.x - display.frame.x), double(area.y - display.frame.y),
                                     double(area.width), double(area.height)};
    StreamFilter filter{std::nullopt, display.id, {}};
    if (leftOut) filter.excludedWindowIds = {windows.ids()[1]};
    auto stream = x11ScreenStreamFactory()->make(filter, configuration, seen, queue);
    ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
    ASSERT_TRUE(seen.frames.waitFor([](const auto& f) { return !f.empty(); }));
    const ScreenSample first = seen.frames.items().front();
    ASSERT_EQ(first.image->format, media::PixelBuffer::Format::yuv420);
    EXPECT_EQ(first.image->width, area.width - 1);
    EXPECT_EQ(first.image->height, area.height - 1);
    EXPECT_EQ(first.info.contentRect, (RectD{0, 0, double(area.width - 1), double(area.height - 1)}));
    const auto at = [&](std::pair<int, int> p) { return yuvAt(*first.image, p.first, p.second); };
    EXPECT_PRED2(near, at(cell(kept, 0)), yuv709(0xaa2211));
    EXPECT_PRED2(near, at(cell(kept, 1)), yuv709(0));
    EXPECT_PRED2(near, at(cell(excluded, 0)), yuv709(leftOut ? 0x204060 : 0x2255cc));
    ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
    stream.reset();
    queue.sync([] {});
  }
}

TEST_F(X11ScreenStreamTest, StartFailsForTargetsThatAreNotThere) {
  auto gone = make({0x7FFFFFF0u, 0, {}}, {});
  const auto windowError = await([&](auto done) { gone->startCapture(done); });
  ASSERT_TRUE(windowError);
  EXPECT_EQ(windowError->kind, StreamError::Kind::targetGone);

  auto noDisplay = make({std::nullopt, 0x7FFFFFF0u, {}}, {});
  const auto displayError = await([&](auto done) { noDisplay->startCapture(done); });
  ASSERT_TRUE(displayError);
  EXPECT_EQ(displayError->kind, StreamError::Kind::failed);
  EXPECT_EQ(displayError->message, "The display to record is not available");
  EXPECT_TRUE(output.frames.items().empty());
}

TEST_F(X11ScreenStreamTest, SystemAudioArrivesStampedAndStopsWhenTurnedOff) {
  test::TestWindows windows({"64x64+100+100:rec-audio:11aa55"});
  StreamConfiguration configuration;
  configuration.width = 64;
  configuration.height = 64;
  configuration.minimumFrameInterval = MediaTime::make(1, 30);
  configuration.capturesAudio = true;
  auto stream = make({windows.ids()[0], 0, {}}, configuration);
  ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
  ASSERT_TRUE(output.audio.waitFor([](const auto& a) { return a.size() >= 6; }));
  const MediaTime now = media::monotonicClock().now();

  const auto chunks = output.audio.items();
  EXPECT_FALSE(output.offQueue);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].format.sampleRate, 48000);
    EXPECT_EQ(chunks[i].format.channels, 2);
    EXPECT_EQ(chunks[i].format.sample, media::AudioFormat::Sample::f32);
    EXPECT_FALSE(chunks[i].format.nonInterleaved);
    EXPECT_GT(chunks[i].frames, 0);
    EXPECT_EQ(chunks[i].byteSize(), std::size_t(chunks[i].frames) * 8);
    // Stamped on the monotonic clock, in the recent past.
    EXPECT_LT(chunks[i].pts, now);
    EXPECT_GT(chunks[i].pts, now - MediaTime::make(5, 1));
    if (i > 0) {
      EXPECT_GT(chunks[i].pts, chunks[i - 1].pts) << "chunk " << i;
    }
  }

  // Off: while ten more frames of a window being drawn into arrive, no audio does.
  stream->setAudioEnabled(false);
  handler.sync([] {});
  const std::size_t heard = output.audio.items().size();
  const std::size_t seen = output.frames.items().size();
  {
    Animator animator(windows);
    ASSERT_TRUE(output.frames.waitFor([&](const auto& f) { return f.size() >= seen + 10; }));
  }
  EXPECT_EQ(output.audio.items().size(), heard);
  ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
}

// The pointer over a recorded area shows in its frames only when the stream
// is asked to show it; moving it alone makes a new frame.
TEST_F(X11ScreenStreamTest, ThePointerIsDrawnOnlyWhenTheStreamShowsIt) {
  test::TestWindows windows({"200x160+300+300:rec-pointer:3366cc"});
  const platform::Rect bounds = boundsOf(windows.ids()[0]);
  const auto display = platform::listDisplays().at(0);
  ASSERT_EQ(test::runXdotool({"mousemove", "--sync", std::to_string(bounds.x + 60), std::to_string(bounds.y + 60)}).code,
            0);
  // Pixels of the grab that are not the window's checkerboard.
  const auto foreign = [&](const media::PixelBuffer& frame) {
    int count = 0;
    for (int y = 0; y < bounds.height; ++y)
      for (int x = 0; x < bounds.width; ++x)
        if (rgbAt(frame, x, y) != test::checkerColour(0x3366cc, x, y)) ++count;
    return count;
  };
  for (const bool shows : {false, true}) {
    SCOPED_TRACE(shows ? "shows the pointer" : "leaves the pointer out");
    thread::SerialQueue queue{"test-pointer"};
    Output seen{queue};
    StreamConfiguration configuration;
    configuration.width = bounds.width;
    configuration.height = bounds.height;
    configuration.minimumFrameInterval = MediaTime::make(1, 30);
    configuration.scalesToFit = false;
    configuration.showsCursor = shows;
    configuration.sourceRect = RectD{double(bounds.x - display.frame.x), double(bounds.y - display.frame.y),
                                     double(bounds.width), double(bounds.height)};
    auto stream = x11ScreenStreamFactory()->make({std::nullopt, display.id, {}}, configuration, seen, queue);
    ASSERT_EQ(await([&](auto done) { stream->startCapture(done); }), std::nullopt);
    ASSERT_TRUE(seen.frames.waitFor([](const auto& f) { return !f.empty(); }));
    const ScreenSample first = seen.frames.items().front();
    if (!shows) {
      EXPECT_EQ(foreign(*first.image), 0);
    } else {
      const int drawn = foreign(*first.image);
      EXPECT_GT(drawn, 10) << "no pointer in the frame";
      EXPECT_LT(drawn, 48 * 48) << "more than a pointer differs";
      // Moved within the area with nothing else drawn: a new frame shows it there.
      const std::size_t before = seen.frames.items().size();
      ASSERT_EQ(test::runXdotool({"mousemove", "--sync", std::to_string(bounds.x + 140),
                            std::to_string(bounds.y + 110)}).code,
                0);
      ASSERT_TRUE(seen.frames.waitFor([&](const auto& f) { return f.size() > before; }));
      const ScreenSample moved = seen.frames.items().back();
      int near = 0;
      for (int y = 110 - 24; y < 110 + 24; ++y)
        for (int x = 140 - 24; x < std::min(140 + 24, bounds.width); ++x)
          if (rgbAt(*moved.image, x, y) != test::checkerColour(0x3366cc, x, y)) ++near;
      EXPECT_GT(near, 10) << "the moved pointer is not where it went";
    }
    ASSERT_EQ(await([&](auto done) { stream->stopCapture(done); }), std::nullopt);
    stream.reset();
    queue.sync([] {});
  }
}

}  // namespace
}  // namespace marvokel::daemon
