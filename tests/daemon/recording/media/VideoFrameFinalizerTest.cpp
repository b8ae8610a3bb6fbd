#include "daemon/recording/media/VideoFrameFinalizer.h"

#include <gtest/gtest.h>

#include "support/Collector.h"
#include "support/FakeMediaWriter.h"

namespace marvokel::daemon::media {
namespace {

using Outcome = std::optional<RecorderFailure>;

class VideoFrameFinalizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
  }

  std::shared_ptr<VideoFrameFinalizer> appendFinal() {
    auto finalizer = VideoFrameFinalizer::make(writer, input, frame, kTime);
    finalizer->append([this](Outcome o) { outcomes.add(std::move(o)); });
    return finalizer;
  }

  Outcome outcome() {
    EXPECT_TRUE(outcomes.waitFor([](const auto& items) { return !items.empty(); }));
    auto items = outcomes.items();
    EXPECT_EQ(items.size(), 1u);
    return items.empty() ? Outcome(captureFailure("no outcome")) : items.front();
  }

  const MediaTime kTime = MediaTime::make(1234, 600);
  std::shared_ptr<FakeWriter> writer = std::make_shared<FakeWriter>();
  std::shared_ptr<FakeVideoInput> input = std::make_shared<FakeVideoInput>(writer, 8, 8);
  PixelBufferRef frame = std::make_shared<PixelBuffer>(PixelBuffer::black(8, 8));
  test::Collector<Outcome> outcomes;
};

TEST_F(VideoFrameFinalizerTest, AReadyInputTakesTheFrameAtItsTime) {
  auto finalizer = appendFinal();
  EXPECT_EQ(outcome(), std::nullopt);
  auto appends = input->appends();
  ASSERT_EQ(appends.size(), 1u);
  EXPECT_EQ(appends[0].frame, frame);
  EXPECT_EQ(appends[0].pts, kTime);
  EXPECT_EQ(writer->observerCount(), 0u);
}

TEST_F(VideoFrameFinalizerTest, ABusyInputIsWaitedForAndWrittenExactlyOnce) {
  input->setReady(false);
  auto finalizer = appendFinal();
  writer->notifyObservers();  // reports while busy change nothing
  EXPECT_TRUE(outcomes.items().empty());
  EXPECT_TRUE(input->appends().empty());

  input->setReady(true);
  EXPECT_EQ(outcome(), std::nullopt);
  // Reports after the outcome do nothing.
  input->setReady(false);
  input->setReady(true);
  writer->notifyObservers();
  EXPECT_EQ(input->appends().size(), 1u);
  EXPECT_EQ(outcomes.items().size(), 1u);
}

TEST_F(VideoFrameFinalizerTest, ReportsWhyTheFrameCouldNotBeWritten) {
  struct Case {
    const char* name;
    std::function<void(FakeWriter&, FakeVideoInput&)> before;  // before the append
    std::function<void(FakeWriter&, FakeVideoInput&)> during;  // while it waits
    RecorderFailure expected;
  } cases[] = {
      {"writer already failed", [](FakeWriter& w, FakeVideoInput&) { w.fail("disk full"); }, nullptr,
       writerFailure("disk full")},
      {"writer already finishing",
       [](FakeWriter& w, FakeVideoInput&) { w.setStatus(MediaWriter::Status::completed); }, nullptr,
       captureFailure("Video writer stopped unexpectedly")},
      {"writer fails while waiting", [](FakeWriter&, FakeVideoInput& i) { i.setReady(false); },
       [](FakeWriter& w, FakeVideoInput&) { w.fail("encoder gone"); },
       writerFailure("encoder gone")},
      {"writer stops while waiting", [](FakeWriter&, FakeVideoInput& i) { i.setReady(false); },
       [](FakeWriter& w, FakeVideoInput&) { w.setStatus(MediaWriter::Status::failed); },
       captureFailure("Video writer stopped unexpectedly")},
      {"input refuses", [](FakeWriter&, FakeVideoInput& i) { i.failAppends(true); }, nullptr,
       captureFailure("Failed to write final video frame")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = std::make_shared<FakeWriter>();
    auto in = std::make_shared<FakeVideoInput>(w, 8, 8);
    ASSERT_TRUE(w->startWriting());
    w->startSession(MediaTime::zero());
    test::Collector<Outcome> got;
    c.before(*w, *in);
    auto finalizer = VideoFrameFinalizer::make(w, in, frame, kTime);
    finalizer->append([&](Outcome o) { got.add(std::move(o)); });
    if (c.during) c.during(*w, *in);
    ASSERT_TRUE(got.waitFor([](const auto& items) { return !items.empty(); }));
    EXPECT_EQ(got.items(), std::vector<Outcome>{c.expected});
    EXPECT_TRUE(in->appends().empty());
  }
}

TEST_F(VideoFrameFinalizerTest, ReportsBeforeTheAppendDoNothing) {
  auto finalizer = VideoFrameFinalizer::make(writer, input, frame, kTime);
  input->setReady(false);
  input->setReady(true);
  writer->notifyObservers();
  EXPECT_TRUE(input->appends().empty());
  finalizer->append([this](Outcome o) { outcomes.add(std::move(o)); });
  EXPECT_EQ(outcome(), std::nullopt);
  EXPECT_EQ(input->appends().size(), 1u);
}

}  // namespace
}  // namespace marvokel::daemon::media
