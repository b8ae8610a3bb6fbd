#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/video/audio/AudioTrack.h"
#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/windows/video_editor/model/TimelineItems.h"

// The typing sound: one short click per key press, placed where the press
// lands on the edited timeline.
namespace marvokel::keyboard_audio {

inline constexpr int kSamplesPerType = 4;
// Sound types offered; each has press-1 .. press-4 in the resources.
inline constexpr std::string_view kSoundTypes[] = {"cherry-blue", "cherry-brown", "cherry-red"};

// Output times (seconds) of the "down" events, in event order, mapped through
// the timeline clips; only times in [0, output_duration) are kept.
std::vector<double> key_down_times(std::span<const KeyboardKeyEvent> events, std::span<const model::Segment> clips,
                                   double output_duration);

// The resource "sounds/keyboard/<type>/press-<number>.mp3", or nothing.
std::optional<std::filesystem::path> click_sample_path(std::string_view sound_type, int number);

// Finds and decodes one click sample; nothing when it is unusable.
using SampleLoader = std::function<std::optional<audio::PcmBuffer>(std::string_view sound_type, int number)>;
std::optional<audio::PcmBuffer> load_click_sample(std::string_view sound_type, int number);

// Which sample (0 .. 3) the press at output time t uses.
int click_sample_index(double t);

// The click track (2 x round(duration x 48000) samples from output time 0),
// or nothing when the output is empty, there are no presses, or no sample is
// usable. No volume applied.
std::optional<audio::PcmBuffer> render_clicks(std::span<const KeyboardKeyEvent> events,
                                              std::span<const model::Segment> clips, std::string_view sound_type,
                                              double output_duration, const SampleLoader& loader = load_click_sample);
// The same into a store (on disk unless no scratch file can be made), as the
// preview and the export play it: nothing as long as the output in memory.
audio::SharedPcm render_clicks_store(std::span<const KeyboardKeyEvent> events, std::span<const model::Segment> clips,
                                     std::string_view sound_type, double output_duration,
                                     const SampleLoader& loader = load_click_sample);

// The sound demo: plays press-1, press-2, ... of the type one after another,
// with kDemoPause after each, for about kDemoLength or until `stop` is set.
// The body of a worker thread; `play` plays one file to its end.
inline constexpr std::chrono::seconds kDemoLength{4};
inline constexpr std::chrono::milliseconds kDemoPause{160};
using SamplePlayer = std::function<void(const std::filesystem::path&)>;
struct DemoTiming {
  std::chrono::milliseconds length = kDemoLength;
  std::chrono::milliseconds pause = kDemoPause;
};
void play_demo(std::string sound_type, std::shared_ptr<std::atomic<bool>> stop);
void play_demo_with(std::string_view sound_type, const std::atomic<bool>& stop, const SamplePlayer& play,
                    DemoTiming timing = {});

}  // namespace marvokel::keyboard_audio
