#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "daemon/scroll/Cancellation.h"
#include "daemon/scroll/ScrollPreviewSession.h"

namespace marvokel::daemon {

struct ScrollStitchResult {
  int width = 0;
  int height = 0;
  int frameCount = 0;  // frames used
  bool stoppedForNoOverlap = false;
};

// Stitches the frames (capture order; entries are cleared as they are drawn)
// into one PNG file at `outputPath`: alignments from `snapshot` where it has
// them, the missing pairs aligned here; a pair that cannot be aligned ends
// the image with the frame before it. Nothing on cancellation or when the
// image or the file cannot be made. Any thread but the main one.
std::optional<ScrollStitchResult> stitchFrames(std::vector<QImage>& frames, double captureAreaHeight,
                                               int scrollStepPoints, const std::optional<ScrollAlignmentSnapshot>& snapshot,
                                               const std::string& outputPath, const scroll::IsCancelled& isCancelled);

// The preferred overlap of two frames `frameHeight` pixels high when the
// content moved `scrollStepPoints` of a `captureAreaHeight`-point area.
int expectedOverlapRows(int frameHeight, double captureAreaHeight, int scrollStepPoints);

}  // namespace marvokel::daemon
