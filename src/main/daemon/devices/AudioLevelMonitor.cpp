#include "daemon/devices/AudioLevelMonitor.h"

#include <algorithm>
#include <cmath>

#include "common/log/Log.h"
#include "daemon/devices/MediaDeviceDiscovery.h"
#include "daemon/platform/PulseAudio.h"

namespace marvokel::daemon {

std::optional<float> audioLevel(std::span<const float> interleaved, unsigned channels) {
  if (channels == 0 || interleaved.size() < channels) return std::nullopt;
  const std::size_t frames = interleaved.size() / channels;
  float sum = 0.0f;
  for (std::size_t i = 0; i < frames * channels; ++i) sum += interleaved[i] * interleaved[i];
  const float rms = std::sqrt(sum / static_cast<float>(frames * channels));
  const float level = (20.0f * std::log10(std::max(rms, 0.0001f)) + 60.0f) / 60.0f;
  return std::clamp(level, 0.0f, 1.0f);
}

AudioLevelMonitor::AudioLevelMonitor() = default;

AudioLevelMonitor::~AudioLevelMonitor() { stream_.reset(); }

void AudioLevelMonitor::deliver(float level) {
  QMetaObject::invokeMethod(
      &queueContext_,
      [this, level] {
        if (onLevelUpdate) onLevelUpdate(level);
      },
      Qt::QueuedConnection);
}

void AudioLevelMonitor::start(const std::optional<std::string>& deviceId) {
  stop();
  std::optional<std::string> source;
  if (deviceId) {
    const auto microphones = MediaDeviceDiscovery().microphones();
    if (std::any_of(microphones.begin(), microphones.end(),
                    [&](const MediaDevice& device) { return device.id == *deviceId; })) {
      source = deviceId;
    }
  }
  auto stream = pulse::PulseRecordStream::open(source, [this](std::span<const float> samples, unsigned channels) {
    if (const auto level = audioLevel(samples, channels)) deliver(*level);
  });
  if (!stream) {
    // Standard error: standard output carries the protocol.
    log::write(log::Level::error, "AudioLevelMonitor: Failed to start engine: " + stream.error());
    stop();
    return;
  }
  stream_ = std::move(*stream);
  running_ = true;
}

void AudioLevelMonitor::stop() {
  running_ = false;
  // Dropping the stream ends the client thread: no level is queued after the zero below.
  stream_.reset();
  deliver(0.0f);
}

}  // namespace marvokel::daemon
