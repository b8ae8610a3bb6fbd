#include "daemon/scroll/ScrollStitch.h"

#include <algorithm>
#include <cmath>

#include "daemon/capture/ScreenshotModule.h"
#include "daemon/scroll/LineScrollAlignment.h"
#include "daemon/scroll/ScrollFrameAligner.h"
#include "daemon/scroll/ScrollFrameComposer.h"

namespace marvokel::daemon {

int expectedOverlapRows(int frameHeight, double captureAreaHeight, int scrollStepPoints) {
  const double step = captureAreaHeight > 0 ? scrollStepPoints * frameHeight / captureAreaHeight : 0;
  const int stepRows = std::clamp(static_cast<int>(std::trunc(step)), 1, std::max(1, frameHeight));
  return frameHeight - stepRows;
}

std::optional<ScrollStitchResult> stitchFrames(std::vector<QImage>& frames, double captureAreaHeight,
                                               int scrollStepPoints, const std::optional<ScrollAlignmentSnapshot>& snapshot,
                                               const std::string& outputPath, const scroll::IsCancelled& isCancelled) {
  scroll::CancelPoll cancelled(isCancelled);
  if (frames.empty() || frames.front().isNull()) return std::nullopt;
  const int expected = expectedOverlapRows(frames.front().height(), captureAreaHeight, scrollStepPoints);

  std::size_t n = frames.size();
  if (snapshot && snapshot->stoppedForNoOverlap) {
    n = std::max<std::size_t>(1, std::min<std::size_t>(n, static_cast<std::size_t>(std::max(0, snapshot->acceptedFrameCount))));
  }
  std::vector<scroll::ScrollFrameAlignment> alignments;
  bool unmovedLast = false;
  for (std::size_t i = 1; i < n; ++i) {
    if (cancelled() || frames[i - 1].isNull() || frames[i].isNull()) return std::nullopt;
    if (snapshot && snapshot->alignments.size() >= i) {
      alignments.push_back(snapshot->alignments[i - 1]);
      continue;
    }
    const auto alignment = scroll::findOverlap(frames[i - 1], frames[i], expected, isCancelled);
    if (!alignment) {
      if (cancelled()) return std::nullopt;
      // A last frame taken after the end of the content (only a caret or a
      // scrollbar changed) adds nothing and is no failure.
      if (i + 1 == frames.size() && scroll::contentUnmoved(frames[i - 1], frames[i], isCancelled)) {
        unmovedLast = true;
      }
      if (cancelled()) return std::nullopt;
      break;  // the frames aligned so far make the image
    }
    alignments.push_back(*alignment);
  }
  const std::size_t used = alignments.size() + 1;
  const bool stoppedForNoOverlap =
      used + (unmovedLast ? 1 : 0) < frames.size() || (snapshot && snapshot->stoppedForNoOverlap);
  frames.resize(used);

  if (cancelled()) return std::nullopt;
  auto composition = scroll::composeFrames(frames, alignments, std::nullopt, isCancelled);
  if (!composition || cancelled()) return std::nullopt;
  if (!writePng(composition->image, outputPath)) return std::nullopt;
  if (cancelled()) return std::nullopt;  // the file stays; the finish reports the cancel
  return ScrollStitchResult{composition->image.width(), composition->image.height(), static_cast<int>(used),
                            stoppedForNoOverlap};
}

}  // namespace marvokel::daemon
