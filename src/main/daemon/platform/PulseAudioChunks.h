#pragma once

#include "daemon/platform/PulseAudio.h"
#include "daemon/recording/media/AudioChunk.h"

namespace marvokel::daemon::pulse {

// A recorded buffer as an audio chunk: interleaved 32-bit float, stamped on
// the monotonic clock.
media::AudioChunk audioChunkOf(const PulseCaptureStream::Buffer& buffer);

}  // namespace marvokel::daemon::pulse
