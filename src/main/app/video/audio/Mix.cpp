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
  constexpr std::size_t kBlock = 1 << 16;
  const std::size_t total = seconds_to_frames(duration) * 2;
  PcmBuffer out(total);
  std::vector<float> accumulator(std::min(total, kBlock));
  for (std::size_t at = 0; at < total; at += kBlock) {
    const std::size_t n = std::min(kBlock, total - at);
    std::fill_n(accumulator.begin(), n, 0.0f);
    for (const MixInput& input : inputs) {
      const auto gain = static_cast<float>(std::clamp(input.gain > 0 ? input.gain : 0.0, 0.0, kMaxMixGain));
      if (gain == 0.0f || input.lead >= at + n) continue;
      const std::size_t begin = std::max(at, input.lead);
      const std::size_t end = std::min(at + n, input.lead + std::min(input.samples.size(), total));
      for (std::size_t i = begin; i < end; ++i)
        accumulator[i - at] += static_cast<float>(input.samples[i - input.lead]) * gain;
    }
    std::transform(accumulator.begin(), accumulator.begin() + static_cast<std::ptrdiff_t>(n),
                   out.begin() + static_cast<std::ptrdiff_t>(at), saturate_sample);
  }
  return out;
}

}  // namespace marvokel::audio
