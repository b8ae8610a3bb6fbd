#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "app/video/audio/Mix.h"
#include "app/video/audio/PcmStore.h"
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

// A whole buffer as an input of the mix.
MixInput input(const PcmBuffer& samples, double gain, std::size_t lead = 0) {
  return {std::make_shared<const PcmStore>(samples), 0, samples.size(), gain, lead};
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

// A sound with a pitch that moves, noise and a silent gap: the search finds
// other offsets all the time, and the windows read from disk move often.
PcmBuffer varied_sound(std::size_t frames) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> noise(-2000, 2000);
  PcmBuffer out(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kSampleRate;
    const bool gap = i > frames / 2 && i < frames / 2 + 6000;
    const double v = gap ? 0 : 9000 * std::sin(2 * std::numbers::pi * (200 + 300 * t) * t) + noise(random);
    out[i * 2] = std::int16_t(v);
    out[i * 2 + 1] = std::int16_t(gap ? 0 : v / 2 + noise(random));
  }
  return out;
}

// A store on disk holding the samples.
SharedPcm on_disk(const PcmBuffer& samples) {
  PcmStoreWriter writer;
  // Appended in uneven parts, as a decode delivers them.
  for (std::size_t at = 0; at < samples.size(); at += 7777)
    EXPECT_TRUE(writer.append(std::span(samples).subspan(at, std::min<std::size_t>(7777, samples.size() - at))));
  auto store = std::move(writer).finish();
  EXPECT_TRUE(store && store->on_disk());
  return store;
}

TEST(PcmStore, DiskAndMemoryReadAlike) {
  const PcmBuffer samples = varied_sound(30000);
  const SharedPcm disk = on_disk(samples);
  ASSERT_TRUE(disk);
  const PcmStore memory(samples);
  EXPECT_EQ(disk->size(), samples.size());
  EXPECT_EQ(disk->samples(), samples);
  struct Case {
    std::size_t at, count;
  };
  for (const Case& c : {Case{0, 1}, Case{12345, 9600}, Case{59990, 20}, Case{60000, 4}, Case{70000, 3}}) {
    PcmBuffer from_disk(c.count, 99), from_memory(c.count, 99);
    disk->read(c.at, from_disk);
    memory.read(c.at, from_memory);
    EXPECT_EQ(from_disk, from_memory) << c.at;
    for (std::size_t i = 0; i < c.count; ++i) {
      const std::int16_t expected = c.at + i < samples.size() ? samples[c.at + i] : 0;
      ASSERT_EQ(from_disk[i], expected) << "sample " << c.at + i << ": zeros past the end";
    }
  }
}

TEST(TimeStretch, FromAStoreEqualsTheWholeBufferStretch) {
  // Longer than the second read at a time, so the window moves.
  const PcmBuffer samples = varied_sound(kSampleRate * 3 / 2 + 123);
  const SharedPcm disk = on_disk(samples);
  ASSERT_TRUE(disk);
  const SampleRange range{2 * 1000, samples.size() - 2 * 500};
  const std::span<const std::int16_t> clip = std::span(samples).subspan(range.start, range.end - range.start);
  for (double speed : {0.3, 0.8, 1.25, 2.0, 7.3, 20.0}) {
    const SharedPcm stretched = time_stretch_store(*disk, range, speed);
    ASSERT_TRUE(stretched) << speed;
    EXPECT_EQ(stretched->samples(), time_stretch(clip, speed)) << speed;
  }
  EXPECT_EQ(time_stretch_store(*disk, {10, 11}, 2)->size(), 1u) << "less than a frame is kept as it is";
}

TEST(Mix, ReadInBlocksEqualsTheWholeMix) {
  const PcmBuffer long_clip = varied_sound(2 * kSampleRate);
  const PcmBuffer short_clip = varied_sound(kSampleRate / 3);
  const SharedPcm disk = on_disk(long_clip);
  ASSERT_TRUE(disk);
  const auto inputs = [&] {
    return std::vector<MixInput>{{disk, 4000, long_clip.size() - 6000, 0.7, 0},
                                 input(short_clip, 2.5, 2 * 30000),
                                 input(long_clip, 1.0, 2 * 90000)};
  };
  const PcmBuffer whole = mix_tracks(inputs(), 2.5);
  ASSERT_EQ(whole.size(), std::size_t(2.5 * kSampleRate) * 2);
  for (std::size_t block : {2u, 1000u, 65536u, 1u << 20}) {
    MixStream stream(inputs(), 2.5);
    PcmBuffer got;
    PcmBuffer part(block);
    while (const std::size_t n = stream.read(part)) got.insert(got.end(), part.begin(), part.begin() + std::ptrdiff_t(n));
    EXPECT_EQ(stream.left(), 0u);
    EXPECT_EQ(got, whole) << block;
  }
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
  const std::vector<MixInput> inputs{input(loud, 1.0), input(other, 1.0)};
  // Two frames of output = 4 samples.
  EXPECT_EQ(mix_tracks(inputs, 2.0 / kSampleRate), (PcmBuffer{32767, -32768, 32767, 0}));
}

TEST(Mix, GainRulesAndTruncation) {
  const PcmBuffer one{1, -1, 1000, -1000};
  EXPECT_EQ(mix_tracks(std::vector<MixInput>{input(one, 1.9)}, 2.0 / kSampleRate), (PcmBuffer{1, -1, 1900, -1900}));
  EXPECT_EQ(mix_tracks(std::vector<MixInput>{input(one, 7)}, 2.0 / kSampleRate), (PcmBuffer{4, -4, 4000, -4000}))
      << "gain 7 mixes as 4";
  EXPECT_EQ(mix_tracks(std::vector<MixInput>{input(one, -1)}, 2.0 / kSampleRate), (PcmBuffer{0, 0, 0, 0}));
}

TEST(Mix, CoversTheOutputDurationOnly) {
  const PcmBuffer long_clip(1000, 5);
  const PcmBuffer mixed = mix_tracks(std::vector<MixInput>{input(long_clip, 1)}, 100.0 / kSampleRate);
  EXPECT_EQ(mixed.size(), 200u);
  const PcmBuffer short_clip(10, 5);
  const PcmBuffer padded = mix_tracks(std::vector<MixInput>{input(short_clip, 1)}, 100.0 / kSampleRate);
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
      mix_tracks(std::vector<MixInput>{input(late, 1, lead), input(early, 2)}, 3.0);
  ASSERT_EQ(mixed.size(), 6u * kSampleRate);
  EXPECT_EQ(mixed[0], 14);
  EXPECT_EQ(mixed[2], 0);
  EXPECT_EQ(mixed[lead - 1], 0);
  EXPECT_EQ(mixed[lead], 100);
  EXPECT_EQ(mixed.back(), 100);  // cut at the output's end
  EXPECT_EQ(std::count(mixed.begin(), mixed.end(), 100), static_cast<std::ptrdiff_t>(mixed.size() - lead));
  // A lead past the end adds nothing.
  EXPECT_EQ(mix_tracks(std::vector<MixInput>{input(late, 1, 10 * kSampleRate)}, 1.0), PcmBuffer(2 * kSampleRate, 0));
}

}  // namespace
}  // namespace marvokel::audio
