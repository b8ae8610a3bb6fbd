#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/video/audio/Mix.h"
#include "app/video/encoder/Encoder.h"
#include "app/video/export/ExportJob.h"

// An export whose every frame is the recording's own frame: FFmpeg transcodes
// the recording itself, with the same encoder settings, instead of the app
// decoding it to raw frames and piping them back (the round trip costs more
// than the decode and the encode together).
namespace marvokel::video_export {

struct ExportRenderContext;

// Generous: the run is also cancelled through the cancel check.
inline constexpr std::chrono::hours kTranscodeTimeLimit{12};

// True when output frame i shows the recording's frame at i / F one to one:
// the timeline is the whole recording once from its start at speed 1, and
// the output has the compositor's size.
bool exports_recording_frames(const ExportRenderContext& context);

// True when output frame i is the recording's frame at i / F: the above,
// with nothing drawn over the screen.
bool exports_recording_as_is(const ExportRenderContext& context);

struct TranscodePlan {
  std::filesystem::path ffmpeg;
  std::filesystem::path movie;
  std::filesystem::path staging_dir;  // for the staged audio
  encoder::EncoderSettings settings;  // has_audio is taken from the mix
  std::uint64_t frame_count = 0;
  double duration = 0;  // output seconds, for the progress
  std::shared_ptr<audio::MixStream> sound;  // read once; none or fewer than 2 samples: no audio
  std::chrono::nanoseconds time_limit = kTranscodeTimeLimit;
};

// Writes `output` (nothing is deleted on failure: that is the caller's).
// Progress runs over the seconds written and ends at 1.
std::expected<void, std::string> transcode_recording(const TranscodePlan& plan, const std::filesystem::path& output,
                                                     const ProgressCallback& progress, const CancelCheck& cancel);

}  // namespace marvokel::video_export
