#include "app/windows/video_editor/audio/AudioTrackList.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fmt/format.h>

#include <sys/stat.h>

namespace marvokel::video_editor {

namespace {

constexpr std::string_view kSystemId = "system-audio";
constexpr std::string_view kMicId = "mic-audio";

// The project's source length: the given duration when positive, else the
// last clip end.
double project_duration(const model::VideoEditorState& state, std::optional<double> preferred) {
  if (preferred && *preferred > 0) return *preferred;
  double end = 0;
  for (const model::Segment& clip : state.segments) end = std::max(end, clip.original_end);
  return end;
}

std::string system_name(bool embedded) { return embedded ? "Audio" : "System Audio"; }

bool has_source(const model::VideoEditorState& state, std::string_view source) {
  return std::ranges::any_of(state.music_tracks, [&](const model::MusicTrack& t) { return t.source == source; });
}

struct Entry {
  audio::AudioTrack track;
  std::string source;
  std::string file_name;
  bool enabled = true;
};

// A bare file name inside a real folder, never through a symbolic link.
std::optional<std::filesystem::path> music_file_path(const std::filesystem::path& folder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || std::filesystem::path(name).filename().native() != name)
    return std::nullopt;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return std::nullopt;
  } else if (errno != ENOENT) {
    return std::nullopt;
  }
  std::filesystem::path child = folder / name;
  if (::lstat(child.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return std::nullopt;
  return child;
}

}  // namespace

bool add_recording_audio_tracks(model::VideoEditorState& state, const std::filesystem::path& recording_path,
                                bool include_embedded) {
  const double duration = project_duration(state, state.source_duration);
  if (!(duration > 0)) return false;
  const audio::AudioSources sources = audio::find_audio_sources(recording_path);

  struct Candidate {
    std::string_view id;
    std::string name;
    std::string_view source;
  };
  std::optional<Candidate> candidates[2];
  if (sources.system && (!sources.system_embedded || include_embedded))
    candidates[0] = Candidate{kSystemId, system_name(sources.system_embedded), "system"};
  if (sources.microphone) candidates[1] = Candidate{kMicId, "Microphone", "mic"};

  bool added = false;
  for (std::size_t k = 0; k < 2; ++k) {
    if (!candidates[k] || has_source(state, candidates[k]->source)) continue;
    model::MusicTrack track;
    track.id = std::string(candidates[k]->id);
    track.group_id = track.id;
    track.name = candidates[k]->name;
    track.source = std::string(candidates[k]->source);
    track.file_name.clear();
    track.volume = 1.0;
    track.enabled = true;
    track.start_time = 0;
    track.end_time = duration;
    track.original_duration = duration;
    track.trim_start = 0;
    track.trim_end = 0;
    track.speed = 1.0;
    const std::size_t at = std::min(k, state.music_tracks.size());
    state.music_tracks.insert(state.music_tracks.begin() + static_cast<std::ptrdiff_t>(at), std::move(track));
    added = true;
  }
  return added;
}

bool add_recording_audio_tracks(model::VideoEditorState& state,
                                const std::optional<std::filesystem::path>& recording_path, bool include_embedded) {
  return recording_path && add_recording_audio_tracks(state, *recording_path, include_embedded);
}

std::vector<audio::AudioTrack> build_audio_tracks(const model::VideoEditorState& state,
                                                  const audio::AudioSources& sources, double source_duration) {
  const double duration = project_duration(state, source_duration);
  if (!(duration > 0)) return {};

  std::vector<Entry> entries;
  const auto add_base = [&](std::string_view id, std::string source, audio::AudioTrackKind kind, bool enabled) {
    // An own track of this source in the list replaces the per-clip entries.
    if (has_source(state, source)) return;
    const auto make = [&](std::string entry_id, double start, double end, double trim_start, double trim_end,
                          double speed) {
      audio::AudioTrack track;
      track.id = std::move(entry_id);
      track.kind = kind;
      track.start_time = start;
      track.end_time = end;
      track.original_duration = duration;
      track.trim_start = trim_start;
      track.trim_end = trim_end;
      track.speed = speed;
      track.recorded = true;
      entries.push_back({std::move(track), source, {}, enabled});
    };
    if (state.segments.empty()) {
      make(std::string(id), 0, duration, 0, 0, 1);
      return;
    }
    double offset = 0;
    for (std::size_t i = 0; i < state.segments.size(); ++i) {
      const model::Segment& clip = state.segments[i];
      const double speed = clip.speed && *clip.speed > 0 ? *clip.speed : 1.0;
      const double length = (clip.original_end - clip.original_start) / speed;
      if (length > 0) {
        make(fmt::format("{}-{}", id, i), offset, offset + length, clip.original_start, duration - clip.original_end,
             speed);
      }
      // The time map places each clip after the previous ones.
      offset += std::max(length, 0.0);
    }
  };
  if (sources.system)
    add_base(kSystemId, "system", audio::AudioTrackKind::system(), state.audio_style.system_audio_enabled);
  if (sources.microphone)
    add_base(kMicId, "mic", audio::AudioTrackKind::microphone(), state.audio_style.mic_audio_enabled);

  for (const model::MusicTrack& music : state.music_tracks) {
    audio::AudioTrack track;
    track.id = music.id;
    track.kind = audio::AudioTrackKind::music(music.id);
    track.start_time = music.start_time;
    track.end_time = music.end_time;
    track.original_duration = music.original_duration;
    track.trim_start = music.trim_start;
    track.trim_end = music.trim_end;
    track.speed = music.speed;
    track.recorded = music.source != "music";
    entries.push_back({std::move(track), music.source, music.file_name, music.enabled});
  }

  std::vector<audio::AudioTrack> tracks;
  for (Entry& entry : entries) {
    if (!entry.enabled) continue;
    std::optional<std::filesystem::path> path;
    if (entry.source == "system") {
      path = sources.system;
    } else if (entry.source == "mic") {
      path = sources.microphone;
    } else if (sources.music_dir) {
      path = music_file_path(*sources.music_dir, entry.file_name);
    }
    if (!path) continue;
    entry.track.path = std::move(*path);
    tracks.push_back(std::move(entry.track));
  }
  return tracks;
}

}  // namespace marvokel::video_editor
