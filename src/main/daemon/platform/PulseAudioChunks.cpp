#include "daemon/platform/PulseAudioChunks.h"

#include <cstring>

namespace marvokel::daemon::pulse {

media::AudioChunk audioChunkOf(const PulseCaptureStream::Buffer& buffer) {
  media::AudioFormat format;
  format.sampleRate = static_cast<int>(buffer.rate);
  format.channels = static_cast<int>(buffer.channels);
  format.sample = media::AudioFormat::Sample::f32;
  format.nonInterleaved = false;
  std::vector<std::uint8_t> bytes(buffer.samples.size_bytes());
  std::memcpy(bytes.data(), buffer.samples.data(), bytes.size());
  return media::makeAudioChunk(format, std::move(bytes), media::MediaTime::fromNanoseconds(buffer.startNanoseconds));
}

}  // namespace marvokel::daemon::pulse
