#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "daemon/recording/media/MediaTime.h"

namespace marvokel::daemon::media {

// Linear PCM layout of an audio chunk.
struct AudioFormat {
  enum class Sample { f32, s16 };

  int sampleRate = 48000;
  int channels = 2;
  Sample sample = Sample::f32;
  // Planar: all of channel 0's samples, then all of channel 1's, ...
  bool nonInterleaved = false;

  int bytesPerSample() const { return sample == Sample::f32 ? 4 : 2; }
  // Bytes of one sample frame in one buffer: every channel when interleaved,
  // one channel's sample when planar (each channel is a buffer of its own).
  int bytesPerFrame() const { return nonInterleaved ? bytesPerSample() : bytesPerSample() * channels; }
  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// One audio sample buffer: `frames` samples per channel starting at `pts`,
// each 1/sampleRate long. Chunks share their bytes; operations that change
// them make new chunks.
struct AudioChunk {
  AudioFormat format;
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  std::int64_t frames = 0;
  MediaTime pts;

  // frames / sampleRate, exact.
  MediaTime duration() const;
  // Length of the data block (0 when there is none).
  std::size_t byteSize() const { return data ? data->size() : 0; }
  // Bytes the format needs for `frames` samples of every channel.
  std::size_t expectedByteSize() const;
  // Start of sample `index` (pts + index / sampleRate).
  MediaTime sampleTime(std::int64_t index) const;
};

// Builds a chunk over a copy of `bytes`.
AudioChunk makeAudioChunk(AudioFormat format, std::vector<std::uint8_t> bytes, MediaTime pts);

// Samples [start, start + count) as a chunk of their own, starting at the
// first one's time; none when the range or the chunk's data does not hold.
std::optional<AudioChunk> copySampleRange(const AudioChunk& chunk, std::int64_t start, std::int64_t count);

// The sample-buffer operations of the recorder. Each gives none where the
// chunk cannot be read or the result cannot be made.

// The chunk itself when interleaved; a planar chunk as an interleaved copy
// (same timing, same sample type).
std::optional<AudioChunk> interleaved(const AudioChunk& chunk);
// Same format, length and timing, all zero bytes.
std::optional<AudioChunk> muted(const AudioChunk& chunk);
// A copy starting at `newStart` (every sample shifted by newStart - pts).
std::optional<AudioChunk> retimed(const AudioChunk& chunk, MediaTime newStart);
// The chunk when it is not longer than `fitting`; else its longest leading run
// of whole samples that ends within `fitting`.
std::optional<AudioChunk> silencePrefix(const AudioChunk& chunk, MediaTime fitting);

}  // namespace marvokel::daemon::media
