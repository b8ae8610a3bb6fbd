#pragma once

#include <expected>
#include <optional>
#include <string>

#include "daemon/recording/RecordingRecords.h"
#include "daemon/recording/media/AudioChunk.h"
#include "daemon/recording/media/MediaTime.h"

namespace marvokel::daemon {

// The two audio operations whose failures the system-audio writer reports,
// as capture errors.

// The samples of `chunk` from the first one that starts at or after
// `atOrAfter`: the chunk itself when that is its first sample, none when every
// sample starts earlier.
std::expected<std::optional<media::AudioChunk>, RecorderError> audioSuffix(const media::AudioChunk& chunk,
                                                                           media::MediaTime atOrAfter);

// How much of `gap` silence shaped like `fitting` can fill exactly: whole
// copies of it, then its longest leading run that fits the rest. Zero for a
// gap of zero or less.
std::expected<media::MediaTime, RecorderError> audioPaddingDuration(media::MediaTime gap,
                                                                    const media::AudioChunk& fitting);

}  // namespace marvokel::daemon
