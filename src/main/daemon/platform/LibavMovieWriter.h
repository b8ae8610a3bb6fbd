#pragma once

#include <expected>
#include <string>

#include "daemon/recording/media/MediaWriter.h"

namespace marvokel::daemon::libav {

// A QuickTime movie with one H.264 video track (libx264, high profile, no
// frame reordering, a key frame every second), fed with BGRA frames that are
// converted to 4:2:0 on the writer thread, or with 4:2:0 frames taken as they are. Odd sizes are encoded one pixel
// larger, the extra column or row black.
std::expected<media::MovieWriterHandle, std::string> makeMovieWriter(const media::MovieWriterSettings& settings);

}  // namespace marvokel::daemon::libav
