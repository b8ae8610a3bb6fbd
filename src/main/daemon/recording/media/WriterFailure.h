#pragma once

#include <string>
#include <string_view>

#include "daemon/recording/RecordingRecords.h"
#include "daemon/recording/media/MediaWriter.h"

namespace marvokel::daemon::media {

// Domain of the platform failures that carry a media writer's own error.
inline constexpr std::string_view mediaWriterErrorDomain = "media-writer";

// What a write that did not happen reports: the writer's own error when it
// has one, else the capture error `fallback`.
inline RecorderFailure writerFailure(const MediaWriter& writer, std::string fallback) {
  if (auto error = writer.error()) return PlatformFailure{std::string(mediaWriterErrorDomain), 0, *error};
  return RecorderError::capture(std::move(fallback));
}

}  // namespace marvokel::daemon::media
