#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/video/audio/AudioTrack.h"

namespace marvokel::preview_audio {

// The playable form of one prepared source: `lead` silent samples, then the
// buffer's samples from `start` to `end`, as 32-bit floats (2 channels,
// 48000 frames per second). `position` counts samples from the lead's start.
// The buffer is read a window at a time around the position.
struct PreviewSource {
  // A tenth of a second: read on the output thread, mostly from the page cache.
  static constexpr std::size_t kWindowSamples = 9600;

  audio::SharedPcm buffer;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t lead = 0;
  std::size_t position = 0;

  std::size_t total() const;  // lead + clip samples
  double duration() const;    // seconds
  bool finished() const { return position >= total(); }
  // The next sample, or nothing once the source is finished.
  std::optional<float> next_sample();
  // To t seconds (whole frames, clamped to the end); always succeeds.
  void seek(double t);

  // What was read last: the buffer's samples from window_at on.
  std::vector<std::int16_t> window = {};
  std::size_t window_at = 0;
};

PreviewSource make_source_at(audio::SharedPcm buffer, std::size_t start, std::size_t end, std::size_t lead,
                             double t);

}  // namespace marvokel::preview_audio
