#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "app/video/audio/Mix.h"
#include "app/video/audio/TimeStretch.h"

namespace marvokel::audio {
namespace {

PcmBuffer tone(std::size_t frames, double hz, double amplitude = 10000) {
  PcmBuffer out(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = std::int16_t(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / kSampleRate));
    out[i * 2] = v;
    out[i * 2 + 1] = v;
  }
  return out;
}

// Upward zero crossings per second of the left channel: the pitch.
double pitch(const PcmBuffer& samples) {
  int crossings = 0;
  const std::size_t frames = samples.size() / 2;
  // Skip the edges, where the windows fade in and out.
  for (std::size_t i = 2048; i + 2048 < frames; ++i)
    if (samples[(i - 1) * 2] < 0 && samples[i * 2] >= 0) ++crossings;
  return crossings / (double(frames - 4096) / kSampleRate);
}

TEST(TimeStretch, OutputLengthFollowsTheSpeed) {
  const PcmBuffer input = tone(48000, 440);
  struct Case {
    double speed;
    std::size_t frames;
  };
  const Case cases[] = {{2, 24000}, {0.5, 96000}, {0.01, 960000}, {50, 2400}, {1.5, 32000}};
  for (const Case& c : cases) EXPECT_EQ(time_stretch(input, c.speed).size(), c.frames * 2) << c.speed;
}

TEST(TimeStretch, SpeedOneIsAnUnchangedCopy) {
  const PcmBuffer input = tone(3000, 440);
  EXPECT_EQ(time_stretch(input, 1.0), input);
  EXPECT_EQ(time_stretch(input, 1.0 + 1e-17), input);
}

TEST(TimeStretch, ShortClips) {
  EXPECT_EQ(time_stretch(PcmBuffer{1000, -1000}, 2).size(), 2u) << "one frame stays one frame";
  EXPECT_EQ(time_stretch(PcmBuffer{7}, 2), PcmBuffer{7}) << "fewer than 2 samples";
  const PcmBuffer short_clip = tone(500, 440);
  EXPECT_EQ(time_stretch(short_clip, 2).size(), 500u) << "window of its own length";
}

TEST(TimeStretch, KeepsThePitchOfASteadyTone) {
  const PcmBuffer input = tone(48000, 440);
  const double original = pitch(input);
  for (double speed : {0.5, 0.8, 1.25, 2.0}) {
    const PcmBuffer out = time_stretch(input, speed);
    EXPECT_NEAR(pitch(out), original, original * 0.03) << speed;
  }
}

TEST(TimeStretch, SilenceStaysSilent) {
  const PcmBuffer out = time_stretch(PcmBuffer(20000, 0), 1.7);
  EXPECT_TRUE(std::ranges::all_of(out, [](std::int16_t v) { return v == 0; }));
}

TEST(DotProduct, VectorSumEqualsThePlainLoop) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (std::size_t n : {0u, 1u, 7u, 8u, 15u, 1536u, 1537u}) {
    std::vector<std::int16_t> a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) a[i] = std::int16_t(value(random)), b[i] = std::int16_t(value(random));
    EXPECT_EQ(dot_product(a, b), dot_product_scalar(a, b)) << n;
  }
  // The extreme pair overflows a 32-bit pairwise sum.
  const std::vector<std::int16_t> low(1536, -32768);
  EXPECT_EQ(dot_product(low, low), std::int64_t(1536) * 32768 * 32768);
  EXPECT_EQ(dot_product(low, low), dot_product_scalar(low, low));
}

TEST(Mix, SumsGainsAndSaturates) {
  const PcmBuffer loud{30000, -30000, 20000, 1};
  const PcmBuffer other{30000, -30000, 20000, -1};
  const std::vector<MixInput> inputs{{loud, 1.0}, {other, 1.0}};
  // Two frames of output = 4 samples.
  EXPECT_EQ(mix_tracks(inputs, 2.0 / kSampleRate), (PcmBuffer{32767, -32768, 32767, 0}));
}

TEST(Mix, GainRulesAndTruncation) {
  const PcmBuffer one{1, -1, 1000, -1000};
  EXPECT_EQ(mix_tracks(std::vector<MixInput>{{one, 1.9}}, 2.0 / kSampleRate), (PcmBuffer{1, -1, 1900, -1900}));
  EXPECT_EQ(mix_tracks(std::vector<MixInput>{{one, 7}}, 2.0 / kSampleRate), (PcmBuffer{4, -4, 4000, -4000}))
      << "gain 7 mixes as 4";
  EXPECT_EQ(mix_tracks(std::vector<MixInput>{{one, -1}}, 2.0 / kSampleRate), (PcmBuffer{0, 0, 0, 0}));
}

TEST(Mix, CoversTheOutputDurationOnly) {
  const PcmBuffer long_clip(1000, 5);
  const PcmBuffer mixed = mix_tracks(std::vector<MixInput>{{long_clip, 1}}, 100.0 / kSampleRate);
  EXPECT_EQ(mixed.size(), 200u);
  const PcmBuffer short_clip(10, 5);
  const PcmBuffer padded = mix_tracks(std::vector<MixInput>{{short_clip, 1}}, 100.0 / kSampleRate);
  EXPECT_EQ(padded[9], 5);
  EXPECT_EQ(padded[10], 0);
  EXPECT_LT(mix_tracks({}, 0).size(), 2u) << "no audio";
}

TEST(Mix, AnInputStartsAfterItsLead) {
  // Over more than one block of the sum: a clip placed 1.5 s in, another
  // from the start, the output 3 s long.
  const std::size_t lead = 3 * kSampleRate;  // samples: 1.5 s of two channels
  const PcmBuffer late(4 * kSampleRate, 100);
  const PcmBuffer early(2, 7);
  const PcmBuffer mixed =
      mix_tracks(std::vector<MixInput>{{late, 1, lead}, {early, 2}}, 3.0);
  ASSERT_EQ(mixed.size(), 6u * kSampleRate);
  EXPECT_EQ(mixed[0], 14);
  EXPECT_EQ(mixed[2], 0);
  EXPECT_EQ(mixed[lead - 1], 0);
  EXPECT_EQ(mixed[lead], 100);
  EXPECT_EQ(mixed.back(), 100);  // cut at the output's end
  EXPECT_EQ(std::count(mixed.begin(), mixed.end(), 100), static_cast<std::ptrdiff_t>(mixed.size() - lead));
  // A lead past the end adds nothing.
  EXPECT_EQ(mix_tracks(std::vector<MixInput>{{late, 1, 10 * kSampleRate}}, 1.0), PcmBuffer(2 * kSampleRate, 0));
}

}  // namespace
}  // namespace marvokel::audio
