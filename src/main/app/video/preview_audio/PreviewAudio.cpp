#include "app/video/preview_audio/PreviewAudio.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/video/audio/TimeStretch.h"
#include "app/video/audio/TrackTiming.h"
#include "app/video/keyboard_audio/ClickTrack.h"
#include "app/video/keyboard_audio/KeyboardData.h"
#include "app/windows/video_editor/model/VideoEditorState.h"

namespace marvokel::preview_audio {

PreviewAudioKey key_for_state(const model::VideoEditorState& state) {
  return {state.source_duration,
          state.segments,
          state.music_tracks,
          state.audio_style.keyboard_sound_type,
          state.audio_style.system_audio_enabled,
          state.audio_style.mic_audio_enabled,
          state.audio_style.keyboard_sound_enabled};
}

audio::SharedPcm render_project_clicks(const std::filesystem::path& project_path, const KeyboardClickInput& input) {
  auto data = keyboard_audio::load_keyboard_data(project_path);
  if (!data) return nullptr;
  return keyboard_audio::render_clicks_store(data->events, input.segments, input.sound_type, input.duration);
}

Preparation schedule_playback(PreviewAudioKey key, const std::filesystem::path& project_path,
                              const std::vector<audio::AudioTrack>& tracks,
                              const std::optional<KeyboardClickInput>& clicks, DecodedCache cache,
                              const PcmDecoder& decode, const ClickRenderer& render_clicks) {
  Preparation preparation{std::move(key), {}, std::move(cache)};
  for (const audio::AudioTrack& track : tracks) {
    audio::SharedPcm decoded;
    if (auto cached = preparation.cache.find(track.path); cached != preparation.cache.end() && cached->second) {
      decoded = cached->second;
    } else {
      decoded = decode(track.path);
      if (!decoded) continue;
      preparation.cache[track.path] = decoded;
    }
    const audio::SampleRange range = audio::clip_source_range(track, decoded->size());
    audio::SharedPcm buffer = decoded;
    std::size_t start = range.start;
    std::size_t length = range.end > range.start ? range.end - range.start : 0;
    if (std::abs(track.speed - 1) > std::numeric_limits<double>::epsilon()) {
      buffer = audio::time_stretch_store(*decoded, range, track.speed);
      if (!buffer) continue;
      start = 0;
      length = buffer->size();
    }
    const audio::Placement placement = audio::place_on_timeline(length, track.start_time, track.end_time);
    preparation.sources.push_back(
        {track.kind, std::move(buffer), start, start + placement.count, placement.lead, track.recorded});
  }
  if (clicks) {
    if (auto buffer = render_clicks(project_path, *clicks)) {
      const std::size_t size = buffer->size();
      preparation.sources.push_back({audio::AudioTrackKind::keyboard(), std::move(buffer), 0, size, 0, false});
    }
  }
  return preparation;
}

PreviewAudio::PreviewAudio() : PreviewAudio([] { return std::chrono::steady_clock::now(); }) {}

PreviewAudio::PreviewAudio(Clock clock) : clock_(std::move(clock)) {}

void PreviewAudio::apply_volumes(const model::VideoEditorState& state) {
  if (!output) return;
  for (ScheduledSink& sink : output->sinks) {
    const double gain = std::clamp(audio::track_volume(sink.source.kind, state), 0.0, 4.0);
    sink.sink->set_volume(static_cast<float>(gain));
  }
}

void PreviewAudio::play_all() {
  if (!output) return;
  output->playing = true;
  for (ScheduledSink& sink : output->sinks) sink.sink->resume();
}

void PreviewAudio::pause_all() {
  if (!output) return;
  output->start_instant.reset();
  output->playing = false;
  for (ScheduledSink& sink : output->sinks) sink.sink->pause();
}

void PreviewAudio::seek_all(double t) {
  if (!output) return;
  output->start_instant = clock_();
  output->start_position = std::max(t, 0.0);
  for (ScheduledSink& sink : output->sinks) seek_source(sink, t);
}

void PreviewAudio::seek_source(ScheduledSink& sink, double t) {
  if (!output) return;
  const double at = std::max(t, 0.0);
  if (sink.sink->has_source()) sink.sink->seek(at);
  if (!sink.sink->has_source()) {
    // It had played to its end and was released: rebuild it there.
    const ScheduledSource& s = sink.source;
    sink.sink->append(make_source_at(s.buffer, s.start, s.end, s.lead, at));
  }
}

void PreviewAudio::stop_scrub() {
  if (!output || output->playing) return;
  for (ScheduledSink& sink : output->sinks) {
    if (sink.source.recorded) sink.sink->pause();
  }
}

void PreviewAudio::install(Preparation preparation, const model::VideoEditorState& state, double audio_position,
                           std::unique_ptr<AudioOutput> stream) {
  bool was_playing = false;
  if (stream) {
    output.emplace();
    output->stream = std::move(stream);
  } else if (output) {
    was_playing = output->playing;
  } else {
    return;  // nothing to play through
  }
  std::vector<ScheduledSink> sinks;
  sinks.reserve(preparation.sources.size());
  for (ScheduledSource& source : preparation.sources) {
    auto sink = output->stream->create_sink();
    sink->append(make_source_at(source.buffer, source.start, source.end, source.lead, 0));
    sink->pause();
    sinks.push_back({std::move(source), std::move(sink)});
  }
  output->sinks = std::move(sinks);
  key = std::move(preparation.key);
  cache = std::move(preparation.cache);
  prepared = true;
  apply_volumes(state);
  if (was_playing) {
    seek_all(audio_position);
    play_all();
  } else {
    pause_all();
  }
}

void PreviewAudio::install_empty(Preparation preparation) {
  key = std::move(preparation.key);
  cache = std::move(preparation.cache);
  prepared = true;
  output.reset();
}

void PreviewAudio::resync(double audio_position, bool editor_playing) {
  if (audio_position < 0 || !editor_playing || !has_sinks()) {
    pause_all();
    return;
  }
  if (output->start_instant) {
    const double elapsed = std::chrono::duration<double>(clock_() - *output->start_instant).count();
    if (std::abs(audio_position - (output->start_position + elapsed)) <= kResyncTolerance) return;
  }
  seek_all(audio_position);
  play_all();
}

void PreviewAudio::scrub_to(double audio_position) {
  if (!output || audio_position < 0) return;
  if (std::ranges::none_of(output->sinks, [](const ScheduledSink& s) { return s.source.recorded; })) return;
  output->start_instant.reset();
  output->playing = false;
  for (ScheduledSink& sink : output->sinks) {
    if (!sink.source.recorded) continue;
    seek_source(sink, audio_position);
    sink.sink->resume();
  }
}

void invalidate_track(PreviewAudio& player, const std::filesystem::path& path) {
  player.cache.erase(path);
  player.prepared = false;
}

}  // namespace marvokel::preview_audio
