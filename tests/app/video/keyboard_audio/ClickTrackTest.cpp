#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>
#include <mutex>
#include <thread>

#include "app/video/audio/AudioTrack.h"
#include "app/video/audio/TrackTiming.h"
#include "app/video/keyboard_audio/ClickTrack.h"

namespace marvokel::keyboard_audio {
namespace {

KeyboardKeyEvent press(double t, std::string type = "down") {
  KeyboardKeyEvent e;
  e.timestamp = t;
  e.type = std::move(type);
  return e;
}

model::Segment clip(double start, double end, std::optional<double> speed = std::nullopt) {
  model::Segment s;
  s.original_start = start;
  s.original_end = end;
  s.speed = speed;
  return s;
}

TEST(KeyDownTimes, MapsPressesThroughTheClips) {
  // [0, 10] at speed 2 then [20, 30]: 5 s + 10 s of output.
  const std::vector<model::Segment> clips{clip(0, 10, 2), clip(20, 30)};
  const std::vector<KeyboardKeyEvent> events{press(4), press(25), press(15), press(4.5, "up"), press(3, "Down"),
                                             press(0)};
  EXPECT_EQ(key_down_times(events, clips, 15), (std::vector<double>{2, 10, 0}))
      << "15 s lies in no clip, lands at 15 and is dropped";
  EXPECT_EQ(key_down_times(events, clips, 16), (std::vector<double>{2, 10, 15, 0}))
      << "kept when the output is longer than the clips";
  EXPECT_EQ(key_down_times(std::vector{press(1)}, std::vector{clip(0, 10, 0.0)}, 1000), (std::vector<double>{100}))
      << "speed 0 is rate 0.01";
  EXPECT_EQ(key_down_times(std::vector{press(5)}, std::vector{clip(0, 10)}, 5), (std::vector<double>{}))
      << "a press at exactly the output duration is dropped";
}

TEST(ClickSampleIndex, SpreadsPressesOverTheFourSamples) {
  EXPECT_EQ(click_sample_index(0), 0);
  EXPECT_EQ(click_sample_index(0.001), 1);
  EXPECT_EQ(click_sample_index(0.002), 2);
  EXPECT_EQ(click_sample_index(-0.001), 1) << "absolute value";
}

// Samples 1..4 made of a constant value n * 100, 4 frames long; absent for
// the numbers not in `available`.
SampleLoader fake_samples(std::vector<int> available) {
  return [available](std::string_view, int n) -> std::optional<audio::PcmBuffer> {
    if (std::ranges::find(available, n) == available.end()) return std::nullopt;
    return audio::PcmBuffer(8, std::int16_t(n * 100));
  };
}

TEST(RenderClicks, PlacesEachClickAtItsPress) {
  // Presses at 0 s (press-1) and 0.001 s (press-2), output 0.01 s = 480 frames.
  const std::vector<model::Segment> clips{clip(0, 1)};
  auto track = render_clicks(std::vector{press(0), press(0.001)}, clips, "cherry-blue", 0.01, fake_samples({1, 2, 3, 4}));
  ASSERT_TRUE(track);
  ASSERT_EQ(track->size(), 960u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ((*track)[i], 100) << i;
  EXPECT_EQ((*track)[8], 0);
  for (std::size_t i = 96; i < 104; ++i) EXPECT_EQ((*track)[i], 200) << i;
  EXPECT_EQ((*track)[104], 0);
}

TEST(RenderClicks, OverlapsAddAndSaturateOnce) {
  const SampleLoader loud = [](std::string_view, int) { return audio::PcmBuffer(8, 20000); };
  // Two presses in the same millisecond use the same sample and overlap fully.
  auto track = render_clicks(std::vector{press(0), press(0)}, std::vector{clip(0, 1)}, "x", 0.01, loud);
  ASSERT_TRUE(track);
  EXPECT_EQ((*track)[0], 32767);
}

TEST(RenderClicks, ClickAtTheEndIsCut) {
  // Output of 480 frames; the press 100 frames before the end keeps 200 values.
  const SampleLoader long_sample = [](std::string_view, int) { return audio::PcmBuffer(2000, 7); };
  const double t = 380.0 / 48000;
  // The press maps to sample index of round(t * 1000) = 8 -> k = 8 * 2654435761, even, index 0.
  auto track = render_clicks(std::vector{press(t)}, std::vector{clip(0, 1)}, "x", 0.01, long_sample);
  ASSERT_TRUE(track);
  ASSERT_EQ(track->size(), 960u);
  EXPECT_EQ((*track)[759], 0);
  EXPECT_EQ((*track)[760], 7);
  EXPECT_EQ((*track)[959], 7);
}

TEST(RenderClicks, MissingSamplesSilenceOnlyTheirPresses) {
  std::vector<KeyboardKeyEvent> presses;
  for (int i = 0; i < 40; ++i) presses.push_back(press(0.001 * i));
  auto track = render_clicks(presses, std::vector{clip(0, 1)}, "x", 0.1, fake_samples({3}));
  ASSERT_TRUE(track);
  int audible = 0;
  for (int i = 0; i < 40; ++i) {
    const std::size_t at = audio::PcmBuffer::size_type(i) * 96;  // 48 frames per ms
    if ((*track)[at] != 0) {
      ++audible;
      EXPECT_EQ((*track)[at], 300) << "only press-3 plays";
      EXPECT_EQ(click_sample_index(0.001 * i), 2);
    }
  }
  EXPECT_EQ(audible, 10);
}

TEST(RenderClicks, AStoreHoldsEveryPressAcrossItsBlocks) {
  // Presses out of order, some across the one-second blocks the track is
  // made in; each sample is long enough to reach into the next block.
  const SampleLoader samples = [](std::string_view, int n) { return audio::PcmBuffer(30000, std::int16_t(n * 1000)); };
  const std::vector<double> times{2.5, 0.9995, 1.9999, 0.2, 0.9995, 2.99};
  std::vector<KeyboardKeyEvent> presses;
  for (double t : times) presses.push_back(press(t));
  audio::PcmBuffer expected(3 * 48000 * 2, 0);
  std::vector<float> sum(expected.size(), 0.0f);
  for (double t : times) {
    const std::size_t start = audio::seconds_to_frames(t) * 2;
    for (std::size_t i = start; i < std::min(sum.size(), start + 30000); ++i)
      sum[i] += float((click_sample_index(t) + 1) * 1000);
  }
  std::ranges::transform(sum, expected.begin(), [](float v) { return std::int16_t(std::clamp(v, -32768.0f, 32767.0f)); });
  const audio::SharedPcm store = render_clicks_store(presses, std::vector{clip(0, 10)}, "x", 3, samples);
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->samples() == expected);
  EXPECT_TRUE(render_clicks(presses, std::vector{clip(0, 10)}, "x", 3, samples) == expected);
  EXPECT_FALSE(render_clicks_store(std::vector{press(1, "up")}, std::vector{clip(0, 10)}, "x", 3, samples));
}

TEST(RenderClicks, NothingToRender) {
  const std::vector<model::Segment> clips{clip(0, 10)};
  const auto all = fake_samples({1, 2, 3, 4});
  EXPECT_FALSE(render_clicks(std::vector{press(1)}, clips, "x", 0, all)) << "empty output";
  EXPECT_FALSE(render_clicks(std::vector{press(1, "up")}, clips, "x", 5, all)) << "no presses";
  EXPECT_FALSE(render_clicks(std::vector{press(1)}, clips, "x", 5, fake_samples({}))) << "no usable sample";
}

TEST(ClickSamples, EverySoundTypeShipsFourDecodableClicks) {
  EXPECT_EQ(std::vector<std::string_view>(std::begin(kSoundTypes), std::end(kSoundTypes)),
            (std::vector<std::string_view>{"cherry-blue", "cherry-brown", "cherry-red"}));
  for (std::string_view type : kSoundTypes) {
    for (int n = 1; n <= kSamplesPerType; ++n) {
      auto path = click_sample_path(type, n);
      ASSERT_TRUE(path) << type << " " << n;
      auto pcm = load_click_sample(type, n);
      ASSERT_TRUE(pcm) << path->string();
      EXPECT_GT(pcm->size(), 1000u);
      EXPECT_LT(pcm->size(), 48000u) << "a click is short";
    }
  }
  EXPECT_FALSE(click_sample_path("no-such-type", 1));
  EXPECT_FALSE(click_sample_path("cherry-blue", 5));
}

TEST(PlayDemo, PlaysTheSamplesInTurnUntilStopped) {
  std::atomic<bool> stop{false};
  std::vector<std::string> played;
  play_demo_with("cherry-blue", stop,
                 [&](const std::filesystem::path& path) {
                   played.push_back(path.filename().string());
                   if (played.size() == 6) stop = true;
                 },
                 {std::chrono::seconds(60), std::chrono::milliseconds(0)});
  EXPECT_EQ(played, (std::vector<std::string>{"press-1.mp3", "press-2.mp3", "press-3.mp3", "press-4.mp3",
                                              "press-1.mp3", "press-2.mp3"}));
}

TEST(PlayDemo, StopsByItselfAndHonoursAnEarlyStop) {
  std::atomic<bool> stopped{true};
  int plays = 0;
  play_demo_with("cherry-blue", stopped, [&](const std::filesystem::path&) { ++plays; });
  EXPECT_EQ(plays, 0) << "a stop flag already set plays nothing";

  std::atomic<bool> running{false};
  const auto started = std::chrono::steady_clock::now();
  play_demo_with("cherry-blue", running, [&](const std::filesystem::path&) { ++plays; },
                 {std::chrono::seconds(0), std::chrono::milliseconds(50)});
  EXPECT_GT(plays, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

}  // namespace
}  // namespace marvokel::keyboard_audio
