#include "app/video/audio/Mix.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/video/audio/TrackTiming.h"

namespace marvokel::audio {

std::int16_t saturate_sample(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

PcmBuffer mix_tracks(std::span<const MixInput> inputs, double duration) {
  std::vector<float> accumulator(seconds_to_frames(duration) * 2, 0.0f);
  for (const MixInput& input : inputs) {
    const auto gain = static_cast<float>(std::clamp(input.gain > 0 ? input.gain : 0.0, 0.0, kMaxMixGain));
    if (gain == 0.0f) continue;
    const std::size_t n = std::min(input.samples.size(), accumulator.size());
    for (std::size_t i = 0; i < n; ++i) accumulator[i] += static_cast<float>(input.samples[i]) * gain;
  }
  PcmBuffer out(accumulator.size());
  std::ranges::transform(accumulator, out.begin(), saturate_sample);
  return out;
}

}  // namespace marvokel::audio
