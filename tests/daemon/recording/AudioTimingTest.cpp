#include "daemon/recording/AudioTiming.h"

#include <gtest/gtest.h>

#include "daemon/recording/support/AudioChunks.h"

namespace marvokel::daemon {
namespace {

using media::AudioChunk;
using media::MediaTime;
using media::testing::countingChunk;
using media::testing::sampleAt;

const MediaTime kStart = MediaTime::make(48000, 48000);  // 1 s

TEST(AudioTimingTest, SuffixStartsAtTheFirstSampleAtOrAfterTheTime) {
  AudioChunk chunk = countingChunk(1024, kStart);
  struct Case {
    const char* name;
    MediaTime at;
    std::optional<std::int64_t> first;  // none: no samples qualify
  } cases[] = {
      {"before the chunk", MediaTime::zero(), 0},
      {"at the first sample", kStart, 0},
      {"on a sample boundary", kStart + MediaTime::make(100, 48000), 100},
      {"between two samples", kStart + MediaTime::make(201, 96000), 101},
      {"at the last sample", kStart + MediaTime::make(1023, 48000), 1023},
      {"after the last sample's start", kStart + MediaTime::make(2047, 96000), std::nullopt},
      {"after the chunk", kStart + MediaTime::make(1, 1), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto suffix = audioSuffix(chunk, c.at);
    ASSERT_TRUE(suffix) << suffix.error().description();
    ASSERT_EQ(suffix->has_value(), c.first.has_value());
    if (!c.first) continue;
    const AudioChunk& rest = **suffix;
    EXPECT_EQ(rest.frames, 1024 - *c.first);
    EXPECT_EQ(rest.pts, kStart + MediaTime::make(*c.first, 48000));
    EXPECT_FLOAT_EQ(sampleAt(rest, 0, 1), float(*c.first) + 0.1f);
  }
}

TEST(AudioTimingTest, SuffixReportsUnreadableTimingAndFailedCopies) {
  AudioChunk untimed = countingChunk(16, kStart);
  untimed.pts = MediaTime::invalid();
  auto timing = audioSuffix(untimed, kStart);
  ASSERT_FALSE(timing);
  EXPECT_EQ(timing.error(), RecorderError::capture("Could not inspect system audio timing"));

  AudioChunk overstated = countingChunk(16, kStart);
  overstated.frames = 32;  // claims more samples than its data holds
  auto copy = audioSuffix(overstated, kStart + MediaTime::make(4, 48000));
  ASSERT_FALSE(copy);
  EXPECT_EQ(copy.error(), RecorderError::capture("Could not trim overlapping system audio (OSStatus -1)"));

  AudioChunk empty = countingChunk(16, kStart);
  empty.frames = 0;
  auto none = audioSuffix(empty, kStart);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST(AudioTimingTest, PaddingFillsWholeTemplatesAndThenTheLongestPrefix) {
  AudioChunk chunk = countingChunk(1024, kStart);  // 21.3 ms
  struct Case {
    const char* name;
    MediaTime gap;
    MediaTime padding;
  } cases[] = {
      // 2048 frames whole, 352 more from a prefix: 2400/48000 = 50 ms.
      {"50 ms", MediaTime::make(1, 20), MediaTime::make(2400, 48000)},
      {"exactly two templates", MediaTime::make(2048, 48000), MediaTime::make(2048, 48000)},
      {"shorter than the template", MediaTime::make(100, 48000), MediaTime::make(100, 48000)},
      // Half a sample past one template: the half stays unfilled.
      {"half a sample over", MediaTime::make(2049, 96000), MediaTime::make(1024, 48000)},
      {"in nanoseconds", MediaTime::make(30'000'010, 1'000'000'000), MediaTime::make(1440, 48000)},
      {"zero", MediaTime::zero(), MediaTime::zero()},
      {"negative", MediaTime::make(-5, 1), MediaTime::zero()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto padding = audioPaddingDuration(c.gap, chunk);
    ASSERT_TRUE(padding) << padding.error().description();
    EXPECT_EQ(*padding, c.padding) << padding->value << "/" << padding->timescale;
  }
}

TEST(AudioTimingTest, PaddingReportsWhatItCannotMeasure) {
  AudioChunk empty = countingChunk(16, kStart);
  empty.frames = 0;
  AudioChunk rateless = countingChunk(16, kStart);
  rateless.format.sampleRate = 0;
  AudioChunk overstated = countingChunk(16, kStart);
  overstated.frames = 32;  // a prefix copy of it fails

  struct Case {
    const char* name;
    MediaTime gap;
    const AudioChunk& fitting;
    const char* error;
  } cases[] = {
      {"no samples", MediaTime::make(1, 10), empty, "Invalid system audio padding duration"},
      {"no rate", MediaTime::make(1, 10), rateless, "Invalid system audio padding duration"},
      {"invalid gap", MediaTime::invalid(), overstated, "Invalid system audio padding gap"},
      {"infinite gap", MediaTime::positiveInfinite(), overstated, "Invalid system audio padding gap"},
      {"unsliceable template", MediaTime::make(40, 48000), overstated, "Could not calculate system audio padding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto padding = audioPaddingDuration(c.gap, c.fitting);
    ASSERT_FALSE(padding);
    EXPECT_EQ(padding.error(), RecorderError::capture(c.error));
  }
  // A gap of zero or less never looks at the template.
  EXPECT_EQ(audioPaddingDuration(MediaTime::zero(), empty), MediaTime::zero());
}

}  // namespace
}  // namespace marvokel::daemon
