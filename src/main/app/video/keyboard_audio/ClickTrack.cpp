#include "app/video/keyboard_audio/ClickTrack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "app/util/Resources.h"
#include "app/video/audio/Mix.h"
#include "app/video/audio/TrackTiming.h"
#include "common/process/ChildProcess.h"
#include "common/process/FindProgram.h"

namespace marvokel::keyboard_audio {

namespace {

// Plays one file to its end with the desktop's sound player; every failure
// is ignored (the demo is best effort).
void play_with_paplay(const std::filesystem::path& path) {
  auto player = process::find_program("paplay");
  if (!player) return;
  process::SpawnOptions options;
  options.argv = {player->string(), path.string()};
  auto child = process::ChildProcess::spawn(options);
  if (child) child->wait();
}

}  // namespace

std::vector<double> key_down_times(std::span<const KeyboardKeyEvent> events, std::span<const model::Segment> clips,
                                   double output_duration) {
  std::vector<double> times;
  for (const KeyboardKeyEvent& event : events) {
    if (event.type != "down") continue;
    const double t = event.timestamp;
    double at = 0;
    for (const model::Segment& clip : clips) {
      const double rate = clip.speed ? std::max(*clip.speed, 0.01) : 1.0;
      if (clip.original_start <= t && t <= clip.original_end) {
        at += (t - clip.original_start) / rate;
        break;
      }
      at += (clip.original_end - clip.original_start) / rate;
    }
    // A press in no clip lands at the end of all clips.
    if (at >= 0 && at < output_duration) times.push_back(at);
  }
  return times;
}

std::optional<std::filesystem::path> click_sample_path(std::string_view sound_type, int number) {
  return resources::find_resources_dir(fmt::format("sounds/keyboard/{}/press-{}.mp3", sound_type, number),
                                       resources::kPublicFolder);
}

std::optional<audio::PcmBuffer> load_click_sample(std::string_view sound_type, int number) {
  auto path = click_sample_path(sound_type, number);
  if (!path) return std::nullopt;
  return audio::decode_pcm(*path);
}

int click_sample_index(double t) {
  const double k = std::abs(std::round(t * 1000.0) * 2654435761.0);
  const double index = std::clamp(k - 4.0 * std::trunc(k / 4.0), 0.0, 4294967295.0);
  return static_cast<int>(static_cast<std::uint32_t>(index));
}

namespace {

// The click track a second at a time into `emit`: every press's sample summed
// from its output time, saturated to 16 bits. False when there is nothing to
// render (or `emit` stopped it).
bool render_click_blocks(std::span<const KeyboardKeyEvent> events, std::span<const model::Segment> clips,
                         std::string_view sound_type, double output_duration, const SampleLoader& loader,
                         const std::function<bool(std::span<const std::int16_t>)>& emit) {
  constexpr std::size_t kBlock = 2 * 48000;
  if (!(output_duration > 0)) return false;
  const std::vector<double> times = key_down_times(events, clips, output_duration);
  if (times.empty()) return false;
  std::array<std::optional<audio::PcmBuffer>, kSamplesPerType> samples;
  for (int n = 1; n <= kSamplesPerType; ++n) samples[n - 1] = loader(sound_type, n);
  if (std::ranges::none_of(samples, [](const auto& s) { return s.has_value(); })) return false;

  const std::size_t total = audio::seconds_to_frames(output_duration) * 2;
  // Presses by where they start; the sums are of whole numbers, exact in any order.
  std::vector<std::pair<std::size_t, const audio::PcmBuffer*>> presses;
  std::size_t longest = 0;
  for (double t : times) {
    const auto& sample = samples[static_cast<std::size_t>(click_sample_index(t))];
    const std::size_t start = audio::seconds_to_frames(t) * 2;
    if (!sample || start >= total) continue;
    presses.emplace_back(start, &*sample);
    longest = std::max(longest, sample->size());
  }
  std::ranges::sort(presses, {}, &std::pair<std::size_t, const audio::PcmBuffer*>::first);
  std::vector<float> sum;
  std::vector<std::int16_t> block;
  std::size_t first = 0;  // presses before it have ended
  for (std::size_t at = 0; at < total; at += kBlock) {
    const std::size_t n = std::min(kBlock, total - at);
    sum.assign(n, 0.0f);
    while (first < presses.size() && presses[first].first + longest <= at) ++first;
    for (std::size_t p = first; p < presses.size() && presses[p].first < at + n; ++p) {
      const auto& [start, sample] = presses[p];
      const std::size_t from = std::max(start, at);
      const std::size_t to = std::min(at + n, start + sample->size());
      for (std::size_t i = from; i < to; ++i) sum[i - at] += static_cast<float>((*sample)[i - start]);
    }
    block.resize(n);
    std::ranges::transform(sum, block.begin(), audio::saturate_sample);
    if (!emit(block)) return false;
  }
  return true;
}

}  // namespace

std::optional<audio::PcmBuffer> render_clicks(std::span<const KeyboardKeyEvent> events,
                                              std::span<const model::Segment> clips, std::string_view sound_type,
                                              double output_duration, const SampleLoader& loader) {
  audio::PcmBuffer track;
  if (!render_click_blocks(events, clips, sound_type, output_duration, loader, [&](std::span<const std::int16_t> b) {
        track.insert(track.end(), b.begin(), b.end());
        return true;
      }))
    return std::nullopt;
  return track;
}

audio::SharedPcm render_clicks_store(std::span<const KeyboardKeyEvent> events, std::span<const model::Segment> clips,
                                     std::string_view sound_type, double output_duration,
                                     const SampleLoader& loader) {
  audio::PcmStoreWriter writer;
  if (!render_click_blocks(events, clips, sound_type, output_duration, loader,
                           [&](std::span<const std::int16_t> b) { return writer.append(b); }))
    return nullptr;
  return std::move(writer).finish();
}

void play_demo_with(std::string_view sound_type, const std::atomic<bool>& stop, const SamplePlayer& play,
                    DemoTiming timing) {
  const auto started = std::chrono::steady_clock::now();
  int n = 1;
  while (std::chrono::floor<std::chrono::seconds>(std::chrono::steady_clock::now() - started) <= timing.length &&
         !stop.load()) {
    if (auto path = click_sample_path(sound_type, n)) play(*path);
    n = n == kSamplesPerType ? 1 : n + 1;
    // Pacing between clicks, not synchronisation.
    std::this_thread::sleep_for(timing.pause);
  }
}

void play_demo(std::string sound_type, std::shared_ptr<std::atomic<bool>> stop) {
  play_demo_with(sound_type, *stop, play_with_paplay);
  stop.reset();
}

}  // namespace marvokel::keyboard_audio
