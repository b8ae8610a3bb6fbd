#pragma once

#include <expected>
#include <string>

#include "daemon/recording/media/MediaWriter.h"

namespace marvokel::daemon::libav {

// An M4A file with one AAC track. Chunks are converted to the file's rate,
// channels and planar float on the writer thread and placed by their
// timestamps: a gap of more than half a sample is filled with silence, and
// samples that would overlap audio already written are dropped.
std::expected<media::AudioWriterHandle, std::string> makeAudioWriter(const media::AudioWriterSettings& settings);

}  // namespace marvokel::daemon::libav
