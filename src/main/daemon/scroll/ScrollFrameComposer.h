#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QImage>

#include "daemon/scroll/Cancellation.h"
#include "daemon/scroll/ScrollFrameAlignment.h"

namespace marvokel::daemon::scroll {

struct ScrollComposition {
  QImage image;
  // Pixel size of the composition at full resolution (the first frame's width,
  // the sum of the kept rows), even when `image` was scaled down.
  int width = 0;
  int height = 0;
};

// A blank (transparent) premultiplied RGBA8 image to draw a stitched image
// into, in the colour space of `matching` when it has one. Nothing for an
// empty size or when it cannot be allocated.
std::optional<QImage> scrollBitmapContext(int width, int height, const QImage& matching);

// Stacks the frames into one tall image: the first frame at the top, every
// later one without its first `overlap` rows, every one but the last without
// its footer rows. `alignments[i]` joins frames i and i + 1. A null image in
// `frames` is a missing frame; each entry is cleared once drawn, so the source
// memory goes while the tall image grows. With `maximumWidth` below the first
// frame's width the image is scaled down (high-quality smoothing). Nothing on
// cancellation, a missing frame, a kept band of less than one row, or an image
// that cannot be allocated. Any thread.
std::optional<ScrollComposition> composeFrames(std::vector<QImage>& frames,
                                               std::span<const ScrollFrameAlignment> alignments,
                                               std::optional<int> maximumWidth, const IsCancelled& isCancelled);

}  // namespace marvokel::daemon::scroll
