#include "app/windows/video_editor/model/AudioTrackList.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "app/video/files/SafeChildPath.h"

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

// Where a recorded source plays under the clips: for each clip with output
// length, the source range it shows, placed after the clips before it at the
// clip's speed; the whole source once without clips.
struct Piece {
  double start = 0;  // output time
  double end = 0;
  double source_start = 0;
  double source_end = 0;
  double speed = 1;
};

std::vector<Piece> pieces_under_clips(const std::vector<model::Segment>& clips, double duration) {
  if (clips.empty()) return {Piece{0, duration, 0, duration, 1}};
  std::vector<Piece> pieces;
  double offset = 0;
  for (const model::Segment& clip : clips) {
    const double speed = clip.speed && *clip.speed > 0 ? *clip.speed : 1.0;
    const double length = (clip.original_end - clip.original_start) / speed;
    if (length > 0) pieces.push_back({offset, offset + length, clip.original_start, clip.original_end, speed});
    // The time map places each clip after the previous ones.
    offset += std::max(length, 0.0);
  }
  return pieces;
}

// The entry id of the i-th of `count` pieces: the track's own id while it is
// whole, "<id>-<i>" once the clips cut it.
std::string piece_id(std::string_view base, std::size_t i, std::size_t count) {
  return count == 1 ? std::string(base) : fmt::format("{}-{}", base, i);
}

// The tracks of a recorded source cut as the clips cut the picture, each
// taking name, group, volume and muting from `like`.
std::vector<model::MusicTrack> tracks_under_clips(const model::MusicTrack& like,
                                                  const std::vector<model::Segment>& clips, double duration) {
  const std::vector<Piece> pieces = pieces_under_clips(clips, duration);
  const std::string base = like.group_id.empty() ? like.id : like.group_id;
  std::vector<model::MusicTrack> tracks;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    model::MusicTrack track = like;
    track.id = piece_id(base, i, pieces.size());
    track.group_id = base;
    track.start_time = pieces[i].start;
    track.end_time = pieces[i].end;
    track.original_duration = duration;
    track.trim_start = pieces[i].source_start;
    track.trim_end = duration - pieces[i].source_end;
    track.speed = pieces[i].speed;
    tracks.push_back(std::move(track));
  }
  return tracks;
}

bool near(double a, double b) { return std::abs(a - b) <= 1e-6; }

// Whether the tracks of `source`, in list order, are the pieces that follow
// the clips. The source's end is compared rather than the trim from its end,
// so that a source length found later does not part them.
bool follows_clips(const model::VideoEditorState& state, std::string_view source) {
  const double duration = project_duration(state, state.source_duration);
  const std::vector<Piece> pieces = pieces_under_clips(state.segments, duration);
  std::size_t i = 0;
  for (const model::MusicTrack& track : state.music_tracks) {
    if (track.source != source) continue;
    if (i == pieces.size()) return false;
    const Piece& piece = pieces[i++];
    if (!near(track.start_time, piece.start) || !near(track.end_time, piece.end) ||
        !near(track.trim_start, piece.source_start) ||
        !near(track.original_duration - track.trim_end, piece.source_end) || !near(track.speed, piece.speed))
      return false;
  }
  return i == pieces.size();
}

// Replaces the tracks of `source` by `tracks`, where the first of them stood.
void replace_source_tracks(std::vector<model::MusicTrack>& list, std::string_view source,
                           std::vector<model::MusicTrack> tracks) {
  const auto first = std::ranges::find(list, source, &model::MusicTrack::source);
  const auto at = first - list.begin();
  std::erase_if(list, [&](const model::MusicTrack& t) { return t.source == source; });
  list.insert(list.begin() + std::min<std::ptrdiff_t>(at, static_cast<std::ptrdiff_t>(list.size())),
              std::make_move_iterator(tracks.begin()), std::make_move_iterator(tracks.end()));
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
    track.volume = 1.0;
    track.enabled = true;
    std::vector<model::MusicTrack> pieces = tracks_under_clips(track, state.segments, duration);
    // The k-th source's place, counting the system audio at the front as one
    // however many pieces it has.
    std::size_t at = std::min(k, state.music_tracks.size());
    if (k == 1) {
      const auto system_end = std::ranges::find_if_not(state.music_tracks, [](const model::MusicTrack& t) {
        return t.source == "system";
      });
      if (system_end != state.music_tracks.begin())
        at = static_cast<std::size_t>(system_end - state.music_tracks.begin());
    }
    state.music_tracks.insert(state.music_tracks.begin() + static_cast<std::ptrdiff_t>(at),
                              std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    added = true;
  }
  return added;
}

bool add_recording_audio_tracks(model::VideoEditorState& state,
                                const std::optional<std::filesystem::path>& recording_path, bool include_embedded) {
  return recording_path && add_recording_audio_tracks(state, *recording_path, include_embedded);
}

bool keep_recorded_audio_with_clips(const model::VideoEditorState& before, model::VideoEditorState& after) {
  const double duration = project_duration(after, after.source_duration);
  if (!(duration > 0)) return false;
  if (after.segments == before.segments && near(duration, project_duration(before, before.source_duration)))
    return false;
  bool changed = false;
  for (std::string_view source : {std::string_view("system"), std::string_view("mic")}) {
    const auto like = std::ranges::find(before.music_tracks, source, &model::MusicTrack::source);
    if (like == before.music_tracks.end() || !follows_clips(before, source)) continue;
    std::vector<model::MusicTrack> tracks = tracks_under_clips(*like, after.segments, duration);
    std::vector<model::MusicTrack> current;
    std::ranges::copy_if(after.music_tracks, std::back_inserter(current),
                         [&](const model::MusicTrack& t) { return t.source == source; });
    if (current == tracks) continue;
    replace_source_tracks(after.music_tracks, source, std::move(tracks));
    changed = true;
  }
  return changed;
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
    const std::vector<Piece> pieces = pieces_under_clips(state.segments, duration);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Piece& piece = pieces[i];
      make(state.segments.empty() ? std::string(id) : fmt::format("{}-{}", id, i), piece.start, piece.end,
           piece.source_start, duration - piece.source_end, piece.speed);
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
      path = video::safe_child_path(*sources.music_dir, entry.file_name);
    }
    if (!path) continue;
    entry.track.path = std::move(*path);
    tracks.push_back(std::move(entry.track));
  }
  return tracks;
}

}  // namespace marvokel::video_editor
