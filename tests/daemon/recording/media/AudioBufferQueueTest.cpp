#include "daemon/recording/media/AudioBufferQueue.h"

#include <gtest/gtest.h>

#include "daemon/recording/support/AudioChunks.h"
#include "support/Collector.h"
#include "support/FakeMediaWriter.h"

namespace marvokel::daemon::media {
namespace {

using testing::countingChunk;
using testing::sampleAt;
using Outcome = std::optional<RecorderFailure>;

MediaTime at(std::int64_t samples) { return MediaTime::make(samples, 48000); }

class AudioBufferQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
  }

  std::shared_ptr<AudioBufferQueue> makeQueue(std::int64_t budget = AudioBufferQueue::kDefaultMaximumQueuedBytes,
                                              AudioBufferQueue::Prefix prefix = silencePrefix,
                                              AudioBufferQueue::Adjust adjust = retimed) {
    return AudioBufferQueue::make(
        writer, input, budget, std::move(prefix), std::move(adjust), [this](const AudioChunk& c) { written.add(c); },
        [failures = failures](const RecorderFailure& f) { failures->add(f); });
  }

  // Finishes and waits for the outcome.
  Outcome finish(AudioBufferQueue& queue) {
    test::Collector<Outcome> outcome;
    queue.finish([&](Outcome o) { outcome.add(std::move(o)); });
    EXPECT_TRUE(outcome.waitFor([](const auto& items) { return !items.empty(); }));
    auto items = outcome.items();
    return items.empty() ? Outcome(captureFailure("no outcome")) : items.front();
  }

  std::shared_ptr<FakeWriter> writer = std::make_shared<FakeWriter>();
  std::shared_ptr<FakeAudioInput> input = std::make_shared<FakeAudioInput>(writer);
  test::Collector<AudioChunk> written;
  std::shared_ptr<test::Collector<RecorderFailure>> failures = std::make_shared<test::Collector<RecorderFailure>>();
};

TEST_F(AudioBufferQueueTest, WritesInArrivalOrderOnceTheInputIsReady) {
  input->setReady(false);
  auto queue = makeQueue();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue->enqueue(countingChunk(480, at(i * 480))));
  EXPECT_TRUE(input->appends().empty());  // nothing is written while the input is busy

  input->setReady(true);
  ASSERT_TRUE(written.waitFor([](const auto& items) { return items.size() == 3; }));
  auto appends = input->appends();
  ASSERT_EQ(appends.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(appends[std::size_t(i)].pts, at(i * 480));
  EXPECT_EQ(finish(*queue), std::nullopt);
  EXPECT_TRUE(input->markedAsFinished());
  EXPECT_TRUE(failures->items().empty());
}

TEST_F(AudioBufferQueueTest, ManyItemsAreWrittenInOrderAcrossPassesAndCompaction) {
  auto queue = makeQueue();
  constexpr int kCount = 3000;
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(queue->enqueue(countingChunk(4, at(i * 4))));
  EXPECT_EQ(finish(*queue), std::nullopt);
  auto appends = input->appends();
  ASSERT_EQ(appends.size(), std::size_t(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(appends[std::size_t(i)].pts, at(i * 4)) << i;
}

TEST_F(AudioBufferQueueTest, SilenceIsCutFromTheTemplateAndRetimedToTheRunningStart) {
  auto queue = makeQueue();
  AudioChunk shape = *muted(countingChunk(1024, at(777)));
  // 50 ms from 0.1 s: two whole templates and 352 samples.
  ASSERT_TRUE(queue->enqueueSilence(shape, at(4800), at(4800 + 2400)));
  // Two templates and half a sample: the half is dropped without error.
  ASSERT_TRUE(queue->enqueueSilence(shape, MediaTime::make(20000, 96000), MediaTime::make(20000 + 4097, 96000)));
  // An empty span writes nothing.
  ASSERT_TRUE(queue->enqueueSilence(shape, at(30000), at(30000)));
  EXPECT_EQ(finish(*queue), std::nullopt);

  auto appends = input->appends();
  struct Expected {
    MediaTime pts;
    std::int64_t frames;
  } expected[] = {{at(4800), 1024}, {at(5824), 1024}, {at(6848), 352},
                  {at(10000), 1024}, {at(11024), 1024}};
  ASSERT_EQ(appends.size(), std::size(expected));
  for (std::size_t i = 0; i < appends.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(appends[i].pts, expected[i].pts);
    EXPECT_EQ(appends[i].frames, expected[i].frames);
    EXPECT_FLOAT_EQ(sampleAt(appends[i], appends[i].frames - 1, 1), 0.0f);
  }
  EXPECT_TRUE(failures->items().empty());
}

TEST_F(AudioBufferQueueTest, SilenceThatCannotBeCutOrTimedFailsTheQueue) {
  struct Case {
    const char* name;
    AudioBufferQueue::Prefix prefix;
    AudioBufferQueue::Adjust adjust;
    const char* message;
  } cases[] = {
      {"no prefix", [](const AudioChunk&, MediaTime) { return std::optional<AudioChunk>(); }, retimed,
       "Could not create microphone silence"},
      {"no retiming", silencePrefix, [](const AudioChunk&, MediaTime) { return std::optional<AudioChunk>(); },
       "Could not time microphone silence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    failures = std::make_shared<test::Collector<RecorderFailure>>();
    auto queue = makeQueue(AudioBufferQueue::kDefaultMaximumQueuedBytes, c.prefix, c.adjust);
    ASSERT_TRUE(queue->enqueueSilence(*muted(countingChunk(1024, at(0))), at(0), at(100)));
    EXPECT_EQ(finish(*queue), captureFailure(c.message));
    EXPECT_EQ(failures->items(), std::vector<RecorderFailure>{captureFailure(c.message)});
  }
}

TEST_F(AudioBufferQueueTest, ABufferPastTheByteBudgetFailsTheWholeQueue) {
  input->setReady(false);
  auto queue = makeQueue();
  // Two 40 MiB chunks sharing one block: the second passes 64 MiB.
  auto block = std::make_shared<const std::vector<std::uint8_t>>(40u * 1024 * 1024, std::uint8_t{0});
  AudioChunk big = countingChunk(1, at(0));
  big.data = block;
  big.frames = std::int64_t(block->size() / 8);
  ASSERT_TRUE(queue->enqueue(big));
  EXPECT_FALSE(queue->enqueue(big));
  ASSERT_TRUE(failures->waitFor([](const auto& items) { return !items.empty(); }));
  EXPECT_EQ(failures->items(), std::vector<RecorderFailure>{captureFailure("Audio writer could not keep up")});

  // Everything accepted before is dropped; nothing more is taken.
  input->setReady(true);
  EXPECT_FALSE(queue->enqueue(countingChunk(4, at(0))));
  EXPECT_EQ(finish(*queue), captureFailure("Audio writer could not keep up"));
  EXPECT_TRUE(input->appends().empty());
  queue->cancel();  // closing a failed queue reports nothing more
  EXPECT_EQ(failures->items().size(), 1u);
}

TEST_F(AudioBufferQueueTest, WriterProblemsBecomeOneFailure) {
  struct Case {
    const char* name;
    std::function<void(FakeWriter&, FakeAudioInput&)> breakIt;
    RecorderFailure expected;
  } cases[] = {
      {"writer failed with an error", [](FakeWriter& w, FakeAudioInput&) { w.fail("disk full"); },
       writerFailure("disk full")},
      {"writer stopped without one",
       [](FakeWriter& w, FakeAudioInput&) { w.setStatus(MediaWriter::Status::completed); },
       captureFailure("Audio writer stopped unexpectedly")},
      {"input refuses", [](FakeWriter&, FakeAudioInput& i) { i.failAppends(true); },
       captureFailure("Failed to write audio")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writer = std::make_shared<FakeWriter>();
    input = std::make_shared<FakeAudioInput>(writer);
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    failures = std::make_shared<test::Collector<RecorderFailure>>();
    input->setReady(false);
    auto queue = makeQueue();
    ASSERT_TRUE(queue->enqueue(countingChunk(4, at(0))));
    c.breakIt(*writer, *input);
    input->setReady(true);
    ASSERT_TRUE(failures->waitFor([](const auto& items) { return !items.empty(); }));
    EXPECT_FALSE(queue->enqueue(countingChunk(4, at(4))));
    EXPECT_EQ(finish(*queue), c.expected);
    writer->notifyObservers();  // later reports find the queue failed and stay quiet
    queue->reportFailure(captureFailure("later"));
    EXPECT_EQ(failures->items(), std::vector<RecorderFailure>{c.expected});
  }
}

TEST_F(AudioBufferQueueTest, ProducerFailuresTakeTheSameRoad) {
  auto queue = makeQueue();
  queue->reportFailure(captureFailure("Could not normalize non-interleaved system audio"));
  EXPECT_EQ(failures->items(), std::vector<RecorderFailure>{captureFailure("Could not normalize non-interleaved system audio")});
  EXPECT_FALSE(queue->enqueue(countingChunk(4, at(0))));
  EXPECT_EQ(finish(*queue), captureFailure("Could not normalize non-interleaved system audio"));
}

TEST_F(AudioBufferQueueTest, FinishWaitsForQueuedItemsAndRefusesNewOnes) {
  input->setReady(false);
  auto queue = makeQueue();
  ASSERT_TRUE(queue->enqueue(countingChunk(4, at(0))));
  test::Collector<Outcome> first;
  queue->finish([&](Outcome o) { first.add(std::move(o)); });
  // A second finish while the first waits is refused; the first still completes.
  EXPECT_EQ(finish(*queue), captureFailure("Audio writer is already closed"));
  EXPECT_FALSE(queue->enqueue(countingChunk(4, at(4))));
  EXPECT_FALSE(queue->enqueueSilence(*muted(countingChunk(4, at(0))), at(8), at(100)));
  EXPECT_TRUE(first.items().empty());
  EXPECT_FALSE(input->markedAsFinished());

  input->setReady(true);
  ASSERT_TRUE(first.waitFor([](const auto& items) { return !items.empty(); }));
  EXPECT_EQ(first.items().front(), std::nullopt);
  EXPECT_EQ(input->appends().size(), 1u);
  EXPECT_TRUE(input->markedAsFinished());
  EXPECT_EQ(finish(*queue), captureFailure("Audio writer is already closed"));
  EXPECT_EQ(writer->observerCount(), 0u);
}

TEST_F(AudioBufferQueueTest, FinishingAnEmptyQueueMarksTheInputAtOnce) {
  auto queue = makeQueue();
  EXPECT_EQ(finish(*queue), std::nullopt);
  EXPECT_TRUE(input->markedAsFinished());
  EXPECT_TRUE(input->appends().empty());
}

TEST_F(AudioBufferQueueTest, CancelDropsEverythingAndAnswersAWaitingFinish) {
  input->setReady(false);
  auto queue = makeQueue();
  ASSERT_TRUE(queue->enqueue(countingChunk(4, at(0))));
  test::Collector<Outcome> waiting;
  queue->finish([&](Outcome o) { waiting.add(std::move(o)); });
  // The queue is serial: the finish is in place before the cancel runs.
  queue->cancel();
  ASSERT_TRUE(waiting.waitFor([](const auto& items) { return !items.empty(); }));
  EXPECT_EQ(waiting.items().front(), captureFailure("Audio writer was cancelled"));
  input->setReady(true);
  EXPECT_FALSE(queue->enqueue(countingChunk(4, at(4))));
  EXPECT_EQ(finish(*queue), captureFailure("Audio writer is already closed"));
  EXPECT_TRUE(input->appends().empty());
  EXPECT_FALSE(input->markedAsFinished());
  EXPECT_TRUE(failures->items().empty());
}

}  // namespace
}  // namespace marvokel::daemon::media
