#include "app/video/audio/TrackTiming.h"

#include <algorithm>
#include <cmath>

#include "app/windows/video_editor/model/VideoEditorState.h"

namespace marvokel::audio {

std::size_t seconds_to_frames(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<std::size_t>(std::round(seconds * kSampleRate));
}

SampleRange clip_source_range(const AudioTrack& track, std::size_t sample_count) {
  const std::size_t frames = sample_count / 2;
  const std::size_t start = std::min(frames, seconds_to_frames(std::max(0.0, track.trim_start)));
  const double kept_until = std::max(0.0, std::max(0.0, track.original_duration) - track.trim_end);
  const std::size_t end = std::clamp(seconds_to_frames(kept_until), start, frames);
  return {start * 2, end * 2};
}

Placement place_on_timeline(std::size_t clip_samples, double start_time, double end_time) {
  const std::size_t end = seconds_to_frames(end_time) * 2;
  const std::size_t start = seconds_to_frames(start_time) * 2;
  if (end == 0) return {start, clip_samples};
  const std::size_t lead = std::min(end, start);
  return {lead, std::min(end - lead, clip_samples)};
}

double track_volume(const AudioTrackKind& kind, const model::VideoEditorState& state) {
  const auto& style = state.audio_style;
  double gain = 0;
  switch (kind.tag) {
    case AudioTrackKind::Tag::System:
      gain = style.system_audio_enabled ? style.system_audio_volume : 0;
      break;
    case AudioTrackKind::Tag::Microphone:
      gain = style.mic_audio_enabled ? style.mic_audio_volume : 0;
      break;
    case AudioTrackKind::Tag::Keyboard:
      gain = style.keyboard_sound_enabled ? style.keyboard_sound_volume : 0;
      break;
    case AudioTrackKind::Tag::Music: {
      auto it = std::ranges::find(state.music_tracks, kind.music_id, &model::MusicTrack::id);
      if (it != state.music_tracks.end() && it->enabled) gain = it->volume;
      break;
    }
  }
  // NaN counts as silent, like a negative gain.
  return gain > 0 ? gain : 0.0;
}

}  // namespace marvokel::audio
