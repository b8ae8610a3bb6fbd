#pragma once

#include "daemon/recording/ScreenStream.h"

namespace marvokel::daemon {

// Predicates on the samples of a screen stream.
struct ScreenCaptureFrame {
  ScreenCaptureFrame() = delete;

  // The stream marked the frame as its stop.
  static bool isStopped(const ScreenSample& sample) { return sample.info.status == FrameInfo::Status::stopped; }
  // Only a screen frame with a picture that is not the stop may start a recording's timeline.
  static bool canAnchorTimeline(const ScreenSample& sample) { return sample.image != nullptr && !isStopped(sample); }
  static bool canAnchorTimeline(const media::AudioChunk&) { return false; }
};

}  // namespace marvokel::daemon
