#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/video/audio/AudioTrack.h"
#include "app/video/preview_audio/AudioOutput.h"
#include "app/windows/video_editor/model/TimelineItems.h"

namespace marvokel::model {
struct VideoEditorState;
}

// The video editor's preview audio player: every audio track prepared in the
// background as its own source and played through its own sink, following
// the editor's play, pause, seek and scrub.
namespace marvokel::preview_audio {

// Playing audio that drifts at most this far from the playhead is left alone.
inline constexpr double kResyncTolerance = 0.3;

// What a preparation depends on apart from the live volumes.
struct PreviewAudioKey {
  std::optional<double> source_duration;
  std::vector<model::Segment> segments;
  std::vector<model::MusicTrack> music_tracks;
  std::string keyboard_sound_type;
  bool system_audio_enabled = false;
  bool mic_audio_enabled = false;
  bool keyboard_sound_enabled = false;
  bool operator==(const PreviewAudioKey&) const = default;
};

PreviewAudioKey key_for_state(const model::VideoEditorState& state);

// Decoded files by path, shared with the sources.
using DecodedCache = std::map<std::filesystem::path, audio::SharedPcm>;

struct ScheduledSource {
  audio::AudioTrackKind kind;
  audio::SharedPcm buffer;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t lead = 0;
  bool recorded = false;  // system audio or microphone
};

// Click input of a preparation (present when the keyboard sound is on).
struct KeyboardClickInput {
  std::vector<model::Segment> segments;
  std::string sound_type;
  double duration = 0;
};

struct Preparation {
  PreviewAudioKey key;
  std::vector<ScheduledSource> sources;
  DecodedCache cache;
};

// Decodes a sound file whole into a store (null when it cannot).
using PcmDecoder = std::function<audio::SharedPcm(const std::filesystem::path&)>;
// Renders the click buffer for the project at the path, or nothing.
// Renders the click track for the project at the path, or null.
using ClickRenderer =
    std::function<audio::SharedPcm(const std::filesystem::path& project_path, const KeyboardClickInput&)>;

audio::SharedPcm render_project_clicks(const std::filesystem::path& project_path, const KeyboardClickInput& input);

// Background preparation: one source per track (decoding what the cache
// lacks), then the keyboard clicks.
Preparation schedule_playback(PreviewAudioKey key, const std::filesystem::path& project_path,
                              const std::vector<audio::AudioTrack>& tracks,
                              const std::optional<KeyboardClickInput>& clicks, DecodedCache cache,
                              const PcmDecoder& decode = audio::decode_pcm_store,
                              const ClickRenderer& render_clicks = render_project_clicks);

struct ScheduledSink {
  ScheduledSource source;
  std::shared_ptr<AudioSink> sink;
};

class PreviewAudio {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  struct Output {
    std::unique_ptr<AudioOutput> stream;
    std::vector<ScheduledSink> sinks;
    bool playing = false;
    std::optional<std::chrono::steady_clock::time_point> start_instant;
    double start_position = 0;
  };

  PreviewAudio();
  explicit PreviewAudio(Clock clock);

  PreviewAudioKey key;
  std::optional<Output> output;
  DecodedCache cache;
  bool prepared = false;

  void apply_volumes(const model::VideoEditorState& state);
  void play_all();
  void pause_all();
  void seek_all(double t);
  void seek_source(ScheduledSink& sink, double t);
  void stop_scrub();

  // Replaces every sink by one per source on `stream` (or the open output
  // when `stream` is null), paused at 0, keeps key and cache, marks the
  // player prepared, then applies the volumes; afterwards it plays from
  // `audio_position` when it was playing before, else it pauses.
  void install(Preparation preparation, const model::VideoEditorState& state, double audio_position,
               std::unique_ptr<AudioOutput> stream = nullptr);
  // A preparation without sources: keeps key and cache, marks prepared and
  // drops the output.
  void install_empty(Preparation preparation);

  // Brings playing audio in step with the editor (each tick and on start).
  void resync(double audio_position, bool editor_playing);
  // The editor moved its playhead while paused with scrubbing on: plays the
  // recorded sinks from there (the owner calls stop_scrub later).
  void scrub_to(double audio_position);

  bool has_sinks() const { return output && !output->sinks.empty(); }

 private:
  Clock clock_;
};

// Removes one path from the decoded cache and asks for a new preparation.
void invalidate_track(PreviewAudio& player, const std::filesystem::path& path);

}  // namespace marvokel::preview_audio
