#include "app/video/audio/Mix.h"

#include <algorithm>
#include <cmath>

#include "app/video/audio/TrackTiming.h"

namespace marvokel::audio {

std::int16_t saturate_sample(float value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

MixStream::MixStream(std::vector<MixInput> inputs, double duration)
    : inputs_(std::move(inputs)), total_(seconds_to_frames(duration) * 2) {
  std::erase_if(inputs_, [](const MixInput& input) { return !input.samples; });
}

std::size_t MixStream::read(std::span<std::int16_t> out) {
  const std::size_t n = std::min(out.size(), left());
  if (n == 0) return 0;
  sum_.assign(n, 0.0f);
  block_.resize(n);
  const std::size_t at = at_;
  for (const MixInput& input : inputs_) {
    const auto gain = static_cast<float>(std::clamp(input.gain > 0 ? input.gain : 0.0, 0.0, kMaxMixGain));
    if (gain == 0.0f || input.lead >= at + n) continue;
    const std::size_t begin = std::max(at, input.lead);
    const std::size_t end = std::min(at + n, input.lead + std::min(input.count, total_));
    if (end <= begin) continue;
    const std::span<std::int16_t> part = std::span(block_).first(end - begin);
    input.samples->read(input.start + (begin - input.lead), part);
    for (std::size_t i = 0; i < part.size(); ++i) sum_[begin - at + i] += static_cast<float>(part[i]) * gain;
  }
  std::transform(sum_.begin(), sum_.end(), out.begin(), saturate_sample);
  at_ += n;
  return n;
}

PcmBuffer mix_tracks(std::vector<MixInput> inputs, double duration) {
  constexpr std::size_t kBlock = 1 << 16;
  MixStream stream(std::move(inputs), duration);
  PcmBuffer out(stream.total());
  for (std::size_t at = 0; at < out.size();) at += stream.read(std::span(out).subspan(at, std::min(kBlock, out.size() - at)));
  return out;
}

}  // namespace marvokel::audio
