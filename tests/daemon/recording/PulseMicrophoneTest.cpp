// Microphones of the test sound server: listing, opening, switching and a
// device that goes away while it records.
#include <gtest/gtest.h>

#include <algorithm>

#include "daemon/recording/MicrophoneCapture.h"
#include "support/Collector.h"
#include "support/PulseModule.h"

namespace marvokel::daemon {
namespace {

using media::MediaTime;
using test::PulseModule;

const MicrophoneDevice kFirst{"marvokel_rec_mic_a", "Rec-Mic-A"};
const MicrophoneDevice kSecond{"marvokel_rec_mic_b", "Rec-Mic-B"};

std::vector<std::string> nullSource(const MicrophoneDevice& device) {
  return {"module-null-source", "source_name=" + device.uniqueID, "description=" + device.name};
}

struct Received {
  MediaTime pts;
  std::int64_t frames;
  media::AudioFormat format;
  bool onQueue;
};

class PulseMicrophoneTest : public ::testing::Test {
 protected:
  std::unique_ptr<MicrophoneCapture> open(const MicrophoneDevice& device) {
    auto capture = system->open(
        device,
        [this](const media::AudioChunk& chunk) {
          samples.add({chunk.pts, chunk.frames, chunk.format, micQueue.isCurrent()});
        },
        micQueue, [this](std::string message) { errors.add(std::move(message)); });
    EXPECT_TRUE(capture) << (capture ? "" : capture.error());
    return capture ? std::move(*capture) : nullptr;
  }

  std::shared_ptr<MicrophoneSystem> system = pulseMicrophoneSystem();
  thread::SerialQueue micQueue{"test-mic"};
  test::Collector<Received> samples;
  test::Collector<std::string> errors;
};

TEST_F(PulseMicrophoneTest, ListsSourcesThatAreNotMonitorsAndTheDefault) {
  PulseModule first(nullSource(kFirst));
  PulseModule second(nullSource(kSecond));
  const auto devices = system->devices();
  EXPECT_NE(std::find(devices.begin(), devices.end(), kFirst), devices.end());
  EXPECT_NE(std::find(devices.begin(), devices.end(), kSecond), devices.end());
  for (const auto& d : devices) EXPECT_EQ(d.uniqueID.find(".monitor"), std::string::npos) << d.uniqueID;

  ASSERT_EQ(test::runProgram({"pactl", "set-default-source", kSecond.uniqueID}).code, 0);
  EXPECT_EQ(system->defaultDevice(), kSecond);
  EXPECT_EQ(resolveMicrophoneDevice(*system, std::nullopt, std::nullopt), kSecond);
  EXPECT_EQ(resolveMicrophoneDevice(*system, std::nullopt, "Mic-A"), kFirst);
}

TEST_F(PulseMicrophoneTest, RecordsStampedSamplesOnTheQueueOnlyWhileStarted) {
  PulseModule source(nullSource(kFirst));
  auto capture = open(kFirst);
  ASSERT_TRUE(capture);
  EXPECT_EQ(capture->device(), kFirst);
  EXPECT_EQ(capture->synchronizationClock(), &media::monotonicClock());
  capture->start();
  ASSERT_TRUE(samples.waitFor([](const auto& s) { return s.size() >= 5; }));
  const MediaTime now = media::monotonicClock().now();
  capture->stop();
  micQueue.sync([] {});
  const auto received = samples.items();
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_TRUE(received[i].onQueue);
    EXPECT_EQ(received[i].format.sampleRate, 48000);
    EXPECT_EQ(received[i].format.channels, 2);
    EXPECT_EQ(received[i].format.sample, media::AudioFormat::Sample::f32);
    EXPECT_GT(received[i].frames, 0);
    EXPECT_LT(received[i].pts, now);
    EXPECT_GT(received[i].pts, now - MediaTime::make(5, 1));
    if (i > 0) {
      EXPECT_GT(received[i].pts, received[i - 1].pts);
      // Consecutive buffers of a steady source follow each other (within the timing's tolerance).
      const MediaTime expected = received[i - 1].pts + MediaTime::make(received[i - 1].frames, 48000);
      EXPECT_LT(std::abs((received[i].pts - expected).seconds()), 0.05) << "buffer " << i;
    }
  }

  // Stopped, it stays quiet while another microphone records five buffers.
  const std::size_t stoppedAt = samples.items().size();
  PulseModule other(nullSource(kSecond));
  test::Collector<int> otherBuffers;
  auto second = system->open(
      kSecond, [&otherBuffers](const media::AudioChunk&) { otherBuffers.add(1); }, micQueue, [](std::string) {});
  ASSERT_TRUE(second) << second.error();
  (*second)->start();
  ASSERT_TRUE(otherBuffers.waitFor([](const auto& b) { return b.size() >= 5; }));
  EXPECT_EQ(samples.items().size(), stoppedAt);

  // Started again, it records again, stamped after the stop.
  capture->start();
  ASSERT_TRUE(samples.waitFor([&](const auto& s) { return s.size() > stoppedAt; }));
  EXPECT_GT(samples.items()[stoppedAt].pts, now);
  EXPECT_TRUE(errors.items().empty());
}

TEST_F(PulseMicrophoneTest, SwitchesToAnotherSourceAndKeepsTheOldOneOnFailure) {
  PulseModule first(nullSource(kFirst));
  PulseModule second(nullSource(kSecond));
  auto capture = open(kFirst);
  ASSERT_TRUE(capture);
  capture->start();
  ASSERT_TRUE(samples.waitFor([](const auto& s) { return !s.empty(); }));

  EXPECT_EQ(capture->switchDevice(kSecond), std::nullopt);
  EXPECT_EQ(capture->device(), kSecond);
  const std::size_t before = samples.items().size();
  ASSERT_TRUE(samples.waitFor([&](const auto& s) { return s.size() > before + 2; })) << "a running capture keeps running";

  const auto failed = capture->switchDevice({"marvokel_rec_no_such_source", "Nothing"});
  EXPECT_TRUE(failed.has_value());
  EXPECT_EQ(capture->device(), kSecond);
  EXPECT_TRUE(errors.items().empty());
}

TEST_F(PulseMicrophoneTest, AMissingSourceFailsToOpenAndAVanishingOneIsReportedOnce) {
  EXPECT_FALSE(system->open({"marvokel_rec_no_such_source", "Nothing"}, [](const media::AudioChunk&) {}, micQueue,
                            [](std::string) {}));

  PulseModule source(nullSource(kFirst));
  auto capture = open(kFirst);
  ASSERT_TRUE(capture);
  capture->start();
  ASSERT_TRUE(samples.waitFor([](const auto& s) { return !s.empty(); }));
  source.unload();
  ASSERT_TRUE(errors.waitFor([](const auto& e) { return !e.empty(); })) << "the vanished microphone was not reported";
  micQueue.sync([] {});
  EXPECT_EQ(errors.items().size(), 1u);
  EXPECT_FALSE(errors.items()[0].empty());
}

}  // namespace
}  // namespace marvokel::daemon
