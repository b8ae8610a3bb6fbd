#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/video/audio/AudioTrack.h"

namespace marvokel::audio {

inline constexpr double kMaxMixGain = 4.0;

// One input of the export mix: `count` samples of `samples` from `start`
// (the placed clip, or the click track), `lead` samples into the output
// (silence before it), with its gain.
struct MixInput {
  SharedPcm samples;
  std::size_t start = 0;
  std::size_t count = 0;
  double gain = 0;
  std::size_t lead = 0;  // even: whole frames
};

// The export mix a block at a time: all inputs summed over
// round(duration x 48000) frames, each scaled by its gain clamped to
// [0, kMaxMixGain], saturated to 16 bits. Samples beyond the duration are
// dropped. Only a block of each input is read at a time, so nothing here is
// as long as the output.
class MixStream {
 public:
  MixStream(std::vector<MixInput> inputs, double duration);

  std::size_t total() const { return total_; }  // samples; fewer than 2 means no audio
  std::size_t left() const { return total_ - at_; }
  // The next min(out.size(), left()) samples into `out`; returns how many.
  std::size_t read(std::span<std::int16_t> out);

 private:
  std::vector<MixInput> inputs_;
  std::size_t total_ = 0;
  std::size_t at_ = 0;
  std::vector<float> sum_;
  std::vector<std::int16_t> block_;
};

// The whole mix at once (short sounds and tests).
PcmBuffer mix_tracks(std::vector<MixInput> inputs, double duration);

// Clamped to the 16-bit range and truncated toward zero.
std::int16_t saturate_sample(float value);

}  // namespace marvokel::audio
