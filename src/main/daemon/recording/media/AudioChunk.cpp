#include "daemon/recording/media/AudioChunk.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace marvokel::daemon::media {

MediaTime AudioChunk::duration() const { return MediaTime::make(frames, format.sampleRate); }

std::size_t AudioChunk::expectedByteSize() const {
  if (frames <= 0 || format.channels <= 0) return 0;
  return std::size_t(frames) * std::size_t(format.bytesPerSample()) * std::size_t(format.channels);
}

MediaTime AudioChunk::sampleTime(std::int64_t index) const {
  return pts + MediaTime::make(index, format.sampleRate);
}

AudioChunk makeAudioChunk(AudioFormat format, std::vector<std::uint8_t> bytes, MediaTime pts) {
  AudioChunk chunk;
  chunk.format = format;
  std::size_t frameBytes = std::size_t(std::max(format.bytesPerSample() * format.channels, 1));
  chunk.frames = std::int64_t(bytes.size() / frameBytes);
  chunk.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  chunk.pts = pts;
  return chunk;
}

namespace {

// The chunk's layout is readable: a positive rate, channels, and a data block
// that holds every sample the chunk claims.
bool readable(const AudioChunk& chunk) {
  return chunk.data && chunk.format.sampleRate > 0 && chunk.format.channels > 0 && chunk.frames > 0 &&
         chunk.data->size() >= chunk.expectedByteSize();
}

}  // namespace

// Samples [start, start + count) as a chunk of their own; none when the chunk
// cannot be read.
std::optional<AudioChunk> copySampleRange(const AudioChunk& chunk, std::int64_t start, std::int64_t count) {
  if (!readable(chunk) || start < 0 || count <= 0 || start + count > chunk.frames) return std::nullopt;
  std::size_t sampleBytes = std::size_t(chunk.format.bytesPerSample());
  std::size_t channels = std::size_t(chunk.format.channels);
  std::vector<std::uint8_t> bytes(std::size_t(count) * sampleBytes * channels);
  const std::uint8_t* source = chunk.data->data();
  if (chunk.format.nonInterleaved) {
    std::size_t plane = std::size_t(chunk.frames) * sampleBytes;
    std::size_t newPlane = std::size_t(count) * sampleBytes;
    for (std::size_t c = 0; c < channels; ++c)
      std::memcpy(bytes.data() + c * newPlane, source + c * plane + std::size_t(start) * sampleBytes, newPlane);
  } else {
    std::memcpy(bytes.data(), source + std::size_t(start) * sampleBytes * channels, bytes.size());
  }
  AudioChunk copy;
  copy.format = chunk.format;
  copy.frames = count;
  copy.pts = chunk.sampleTime(start);
  copy.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return copy;
}

std::optional<AudioChunk> interleaved(const AudioChunk& chunk) {
  if (chunk.format.sampleRate <= 0 || chunk.format.channels <= 0) return std::nullopt;
  if (!chunk.format.nonInterleaved) return chunk;
  if (!chunk.data || chunk.frames <= 0) return std::nullopt;
  std::size_t b = std::size_t(chunk.format.bytesPerSample());
  std::size_t c = std::size_t(chunk.format.channels);
  std::size_t n = std::size_t(chunk.frames);
  if (n > std::numeric_limits<std::size_t>::max() / (b * c)) return std::nullopt;
  // One plane per channel, each exactly n samples long.
  if (chunk.data->size() != n * b * c) return std::nullopt;
  std::vector<std::uint8_t> bytes(n * b * c);
  const std::uint8_t* source = chunk.data->data();
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < c; ++i) std::memcpy(bytes.data() + (j * c + i) * b, source + i * n * b + j * b, b);
  AudioChunk copy = chunk;
  copy.format.nonInterleaved = false;
  copy.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return copy;
}

std::optional<AudioChunk> muted(const AudioChunk& chunk) {
  if (!chunk.data || chunk.data->empty() || chunk.format.sampleRate <= 0) return std::nullopt;
  AudioChunk copy = chunk;
  copy.data = std::make_shared<const std::vector<std::uint8_t>>(chunk.data->size(), std::uint8_t{0});
  return copy;
}

std::optional<AudioChunk> retimed(const AudioChunk& chunk, MediaTime newStart) {
  if (chunk.format.sampleRate <= 0) return std::nullopt;
  MediaTime offset = newStart - chunk.pts;
  if (!offset.isNumeric()) return std::nullopt;
  AudioChunk copy = chunk;
  copy.pts = chunk.pts + offset;
  if (!copy.pts.isNumeric()) return std::nullopt;
  return copy;
}

std::optional<AudioChunk> silencePrefix(const AudioChunk& chunk, MediaTime fitting) {
  if (chunk.format.sampleRate <= 0) return std::nullopt;
  if (!((chunk.duration() <=> fitting) > 0)) return chunk;
  std::int64_t n = chunk.frames;
  if (n <= 0) return std::nullopt;
  MediaTime p = chunk.pts;
  MediaTime sampleDuration = MediaTime::make(1, chunk.format.sampleRate);
  std::int64_t low = 0;
  std::int64_t high = n;
  while (low < high) {
    std::int64_t mid = low + (high - low + 1) / 2;
    MediaTime start = chunk.sampleTime(mid - 1);
    if (!start.isNumeric()) return std::nullopt;
    MediaTime end = start + sampleDuration - p;
    if (!end.isNumeric()) return std::nullopt;
    if (end <= fitting)
      low = mid;
    else
      high = mid - 1;
  }
  if (low == 0) return std::nullopt;
  return copySampleRange(chunk, 0, low);
}

}  // namespace marvokel::daemon::media
