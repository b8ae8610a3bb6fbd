#pragma once

#include <cstdint>
#include <span>

#include "app/video/audio/AudioTrack.h"

namespace marvokel::audio {

inline constexpr double kMaxMixGain = 4.0;

// One buffer of the export mix: the placed clip (or the click track) that
// starts `lead` samples into the output (silence before it), with its gain.
struct MixInput {
  std::span<const std::int16_t> samples;
  double gain = 0;
  std::size_t lead = 0;  // even: whole frames
};

// All inputs summed over round(duration x 48000) frames, each scaled by its
// gain clamped to [0, kMaxMixGain], saturated to 16 bits. Samples beyond the
// duration are dropped. A result of fewer than 2 samples means no audio.
// Summed a block at a time: nothing but the result is as long as the output.
PcmBuffer mix_tracks(std::span<const MixInput> inputs, double duration);

// Clamped to the 16-bit range and truncated toward zero.
std::int16_t saturate_sample(float value);

}  // namespace marvokel::audio
