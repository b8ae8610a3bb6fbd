#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "daemon/recording/media/AudioChunk.h"

namespace marvokel::daemon::media::testing {

// A 32-bit float chunk whose sample i of channel c holds i + c / 10, so any
// slice or reordering shows in the values.
inline AudioChunk countingChunk(int frames, MediaTime pts, int channels = 2, bool planar = false,
                                int rate = 48000) {
  std::vector<float> values(std::size_t(frames) * std::size_t(channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      std::size_t at = planar ? std::size_t(c) * std::size_t(frames) + std::size_t(i)
                              : std::size_t(i) * std::size_t(channels) + std::size_t(c);
      values[at] = float(i) + float(c) / 10.0f;
    }
  std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  AudioChunk chunk = makeAudioChunk({rate, channels, AudioFormat::Sample::f32, planar}, std::move(bytes), pts);
  chunk.frames = frames;
  return chunk;
}

// The float at sample-frame `frame`, channel `channel` of an interleaved or planar chunk.
inline float sampleAt(const AudioChunk& chunk, std::int64_t frame, int channel) {
  std::size_t at = chunk.format.nonInterleaved
                       ? std::size_t(channel) * std::size_t(chunk.frames) + std::size_t(frame)
                       : std::size_t(frame) * std::size_t(chunk.format.channels) + std::size_t(channel);
  float value = 0;
  std::memcpy(&value, chunk.data->data() + at * sizeof(float), sizeof value);
  return value;
}

}  // namespace marvokel::daemon::media::testing
