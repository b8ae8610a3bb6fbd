#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "app/video/decoder/VideoDecoder.h"
#include "common/thread/Channel.h"

// Helpers between the frame decoder, the compositor and the editor preview.
namespace marvokel::preview {

struct MaxSize {
  float width = 0;
  float height = 0;
};

// The size a preview frame is composed at: nothing means the compositor's
// full output size (no maximum, or the maximum is not smaller).
std::optional<std::pair<std::uint32_t, std::uint32_t>> scaled_size(std::uint32_t output_width,
                                                                   std::uint32_t output_height,
                                                                   std::optional<MaxSize> max_size);

// Asks the recording's decoder for the frame at max(t, 0); the answer (a
// frame or the empty answer) arrives on the returned receiver. Nothing when
// the decoder thread is gone.
std::optional<thread::Receiver<decoder::FrameReply>> open_frame_stream(const decoder::VideoDecoder& recording,
                                                                       double t);

}  // namespace marvokel::preview
