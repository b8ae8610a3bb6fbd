#pragma once

#include <cstddef>
#include <span>

#include "app/video/audio/AudioTrack.h"

namespace marvokel::model {
struct VideoEditorState;
}

// Where one track's samples come from and where they land on the output
// timeline, and how loud it plays.
namespace marvokel::audio {

struct SampleRange {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const SampleRange&) const = default;
};

// The part of the decoded source (of `sample_count` samples) that the clip
// uses after its trims; 0 <= start <= end <= sample_count, whole frames.
SampleRange clip_source_range(const AudioTrack& track, std::size_t sample_count);

struct Placement {
  std::size_t lead = 0;   // silent samples before the clip
  std::size_t count = 0;  // samples of the clip that follow them
  bool operator==(const Placement&) const = default;
};

// A clip of `clip_samples` placed between the output times; an end of 0
// places the whole clip after the start.
Placement place_on_timeline(std::size_t clip_samples, double start_time, double end_time);

// The track's gain from the project's audio style (or its music clip), never
// negative; 0 when the track is switched off.
double track_volume(const AudioTrackKind& kind, const model::VideoEditorState& state);

// Seconds to the nearest sample frame, halves away from zero, negative as 0.
std::size_t seconds_to_frames(double seconds);

}  // namespace marvokel::audio
