#pragma once

#include "daemon/recording/ScreenStream.h"

namespace marvokel::daemon {

// Re-centres the frames of a window recording: when the window's content
// fills only part of the frame, it is moved to the middle of a black frame of
// the same size, on whole pixels. One per screen recorder; writer queue only.
class WindowRecordingFrame {
 public:
  // The frame to write for `image`: a new buffer from `pool` with the content
  // centred, or `image` itself when it needs no move or anything is missing.
  media::PixelBufferRef centered(const media::PixelBufferRef& image, const FrameInfo& info,
                                 media::PixelBufferPool* pool) const;
};

}  // namespace marvokel::daemon
