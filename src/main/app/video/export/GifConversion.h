#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "common/process/ChildProcess.h"
#include "common/thread/Channel.h"
#include "app/video/export/ExportJob.h"
#include "app/video/tools/FfmpegTool.h"

// The GIF export through FFmpeg: an intermediate MP4 at full size, then two
// FFmpeg passes over it: the palette of all its frames, then the GIF of them
// mapped to that palette.
namespace marvokel::video_export {

struct ConversionOutput {
  std::string stderr_bytes;
  process::ExitStatus status;
};

// One supervised FFmpeg run (limit kGifConversionTimeLimit) whose standard
// output is read as "-progress" lines sent on `progress`, in seconds.
std::expected<ConversionOutput, video::ToolError> run_ffmpeg_conversion(const video::SupervisedCommand& command,
                                                                        thread::Sender<double> progress,
                                                                        const CancelCheck& cancel,
                                                                        std::chrono::nanoseconds limit =
                                                                            video::kGifConversionTimeLimit);

// What the conversion thread hands back.
struct ConversionOutcome {
  bool crashed = false;
  std::expected<ConversionOutput, video::ToolError> result = std::unexpected(video::ToolError{});
};

// run_ffmpeg_conversion on a thread of that name while this one reports the
// seconds written as a fraction of `duration` (clamped to 0..1). The error
// is the thread's start failure.
std::expected<ConversionOutcome, std::string> run_conversion_reporting(const video::SupervisedCommand& command,
                                                                       const char* thread_name, double duration,
                                                                       std::chrono::nanoseconds limit,
                                                                       const CancelCheck& cancel,
                                                                       const std::function<void(double)>& fraction);

// "clip.gif" -> "clip.gif-temp.mp4"; "/tmp/clip" -> "/tmp/clip.gif-temp.mp4".
std::filesystem::path intermediate_path(const std::filesystem::path& output);

// The delay after the last of `frame_count` frames at `frame_rate`, in
// hundredths, that makes the GIF last `duration` (rounded to hundredths): the
// muxer otherwise repeats the delay before it, and the GIF runs up to a frame
// longer than the edit.
std::uint32_t gif_final_delay(std::uint64_t frame_count, std::uint32_t frame_rate, double duration);

// "clip.gif" -> "clip.gif-palette.png": the first pass's palette, beside the intermediate.
std::filesystem::path palette_path(const std::filesystem::path& output);

// The first pass's FFmpeg arguments for frame rate F and GIF width G: the palette as a PNG.
std::vector<std::string> gif_palette_arguments(const std::filesystem::path& intermediate,
                                               const std::filesystem::path& palette, std::uint32_t frame_rate,
                                               std::uint32_t gif_width);

// The second pass's arguments: the GIF of F and G in that palette, the last
// frame held `final_delay` hundredths.
std::vector<std::string> gif_conversion_arguments(const std::filesystem::path& intermediate,
                                                  const std::filesystem::path& palette,
                                                  const std::filesystem::path& output, std::uint32_t frame_rate,
                                                  std::uint32_t gif_width, std::uint32_t final_delay);

// Writes the intermediate MP4 (reporting its own 0..1 progress).
using Mp4Encode = std::function<std::expected<void, std::string>(const std::filesystem::path& intermediate,
                                                                 const ProgressCallback& progress)>;

struct GifConversionPlan {
  std::filesystem::path ffmpeg;
  std::uint32_t frame_rate = 0;
  std::uint32_t gif_width = 0;
  double duration = 0;  // seconds of output: the GIF's length, and the conversion's progress
  std::uint64_t frame_count = 1;  // frames of the intermediate MP4
  std::chrono::nanoseconds time_limit = video::kGifConversionTimeLimit;
};

// Progress: 0.7 x the MP4's, then 0.7 + 0.15 x the palette pass's and
// 0.85 + 0.15 x the GIF pass's, then 1.0. The intermediate and the palette
// never survive; the output only on success.
std::expected<void, std::string> export_gif_with_ffmpeg(const GifConversionPlan& plan, const Mp4Encode& encode,
                                                        const std::filesystem::path& output,
                                                        const ProgressCallback& progress, const CancelCheck& cancel);

}  // namespace marvokel::video_export
