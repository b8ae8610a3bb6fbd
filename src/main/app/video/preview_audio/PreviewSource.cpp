#include "app/video/preview_audio/PreviewSource.h"

#include <algorithm>

#include "app/video/audio/TrackTiming.h"

namespace marvokel::preview_audio {

std::size_t PreviewSource::total() const { return (end > start ? end - start : 0) + lead; }

double PreviewSource::duration() const {
  return static_cast<double>(total()) / audio::kChannels / audio::kSampleRate;
}

std::optional<float> PreviewSource::next_sample() {
  if (position < lead) {
    ++position;
    return 0.0f;
  }
  const std::size_t offset = position - lead;
  if (offset >= (end > start ? end - start : 0) || !buffer || start + offset >= buffer->size()) return std::nullopt;
  ++position;
  const std::size_t at = start + offset;
  if (at < window_at || at >= window_at + window.size()) {
    window.resize(std::min(kWindowSamples, buffer->size() - at));
    buffer->read(at, window);
    window_at = at;
  }
  return static_cast<float>(window[at - window_at]) / 32768.0f;
}

void PreviewSource::seek(double t) { position = std::min(total() / 2, audio::seconds_to_frames(t)) * 2; }

PreviewSource make_source_at(audio::SharedPcm buffer, std::size_t start, std::size_t end, std::size_t lead,
                             double t) {
  PreviewSource source{std::move(buffer), start, end, lead, 0};
  source.seek(t);
  return source;
}

}  // namespace marvokel::preview_audio
