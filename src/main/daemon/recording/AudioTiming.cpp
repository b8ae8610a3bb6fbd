#include "daemon/recording/AudioTiming.h"

#include <string>

namespace marvokel::daemon {

namespace {
// The status a failed sample-range copy reports (an invalid range or data).
constexpr int kSampleRangeCopyFailed = -1;
}  // namespace

std::expected<std::optional<media::AudioChunk>, RecorderError> audioSuffix(const media::AudioChunk& chunk,
                                                                           media::MediaTime atOrAfter) {
  std::int64_t n = chunk.frames;
  if (n <= 0) return std::nullopt;
  std::int64_t low = 0;
  std::int64_t high = n;
  while (low < high) {
    std::int64_t mid = low + (high - low) / 2;
    media::MediaTime start = chunk.format.sampleRate > 0 ? chunk.sampleTime(mid) : media::MediaTime::invalid();
    if (!start.isNumeric()) return std::unexpected(RecorderError::capture("Could not inspect system audio timing"));
    if (start < atOrAfter)
      low = mid + 1;
    else
      high = mid;
  }
  if (low == n) return std::nullopt;
  auto suffix = media::copySampleRange(chunk, low, n - low);
  if (!suffix)
    return std::unexpected(RecorderError::capture("Could not trim overlapping system audio (OSStatus " +
                                                  std::to_string(kSampleRangeCopyFailed) + ")"));
  return suffix;
}

std::expected<media::MediaTime, RecorderError> audioPaddingDuration(media::MediaTime gap,
                                                                    const media::AudioChunk& fitting) {
  if (gap <= media::MediaTime::zero()) return media::MediaTime::zero();
  media::MediaTime d = fitting.format.sampleRate > 0 ? fitting.duration() : media::MediaTime::invalid();
  if (!d.isNumeric() || d.value <= 0 || d.timescale <= 0)
    return std::unexpected(RecorderError::capture("Invalid system audio padding duration"));
  media::MediaTime converted = gap.convertScale(d.timescale);
  if (!converted.isNumeric() || converted.value < 0)
    return std::unexpected(RecorderError::capture("Invalid system audio padding gap"));
  media::MediaTime whole = media::MediaTime::make(converted.value - converted.value % d.value, d.timescale);
  media::MediaTime rest = gap - whole;
  if (rest == media::MediaTime::zero()) return whole;
  if (auto prefix = media::silencePrefix(fitting, rest)) return whole + prefix->duration();
  // Less than one sample left: it stays unfilled.
  media::MediaTime sample = media::MediaTime::make(1, fitting.format.sampleRate);
  if (fitting.frames > 0 && rest < sample) return whole;
  return std::unexpected(RecorderError::capture("Could not calculate system audio padding"));
}

}  // namespace marvokel::daemon
