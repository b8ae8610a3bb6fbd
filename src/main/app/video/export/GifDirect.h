#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "app/video/export/EncodeLoop.h"

// The GIF export when FFmpeg is not there: every frame composed and written
// by our own GIF89a writer.
namespace marvokel::video_export {

struct DirectGifPlan {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frame_rate = 0;
  std::uint64_t frame_count = 0;
  double duration = 0;  // the edit's seconds, where the last frame ends; 0: after its own delay
};

// Progress runs to 0.95 over the frames, then 1.0. The output is removed on
// every failure after it was created.
std::expected<void, std::string> write_gif_directly(const DirectGifPlan& plan, const std::filesystem::path& output,
                                                    const FrameSource& frames, const ProgressCallback& progress,
                                                    const CancelCheck& cancel);

}  // namespace marvokel::video_export
