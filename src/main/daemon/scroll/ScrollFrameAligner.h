#pragma once

#include <functional>
#include <optional>

#include <QImage>

#include "daemon/scroll/Cancellation.h"
#include "daemon/scroll/PixelBuffer.h"
#include "daemon/scroll/ScrollFrameAlignment.h"

namespace marvokel::daemon::scroll {

// Alignment of two consecutive scroll frames. Pure functions of the two
// images apart from the cancellation test; safe to call from any thread
// (never the main one: a call reads every row of both frames a few times).
// Each returns nothing as soon as isCancelled answers true.

struct FixedViewportEdges {
  int headerHeight = 0;
  ScrollFooterDetection footer;

  bool operator==(const FixedViewportEdges&) const = default;
};

struct ExactOverlap {
  int overlap = 0;
  int alternative = 0;  // the next shorter run of rows that would also fit; 0 when none

  bool operator==(const ExactOverlap&) const = default;
};

using PixelExtractor = std::function<std::optional<PixelBuffer>(const QImage&)>;

// How many rows at the top of `bottomFrame` repeat `topFrame` (or are its
// fixed header), and the fixed footer both share. Nothing when no reliable
// alignment exists. `expectedOverlap` only breaks ties between equally good
// rows: the frame height minus one scroll step, in pixels.
std::optional<ScrollFrameAlignment> findOverlap(const QImage& topFrame, const QImage& bottomFrame,
                                                int expectedOverlap, const IsCancelled& isCancelled);

// Fixed rows at the top and bottom of two frames of one view. Frames of
// different sizes have none. `extractPixels` reads a frame's pixels
// (extractPixelData when empty); a frame it cannot read gives nothing.
std::optional<FixedViewportEdges> fixedViewportEdges(const QImage& topFrame, const QImage& bottomFrame,
                                                     const IsCancelled& isCancelled,
                                                     const PixelExtractor& extractPixels = {});

// Pixel-exact overlap by row matching over the first `contentHeight` rows: the
// longest run of the bottom frame's first rows equal to the top frame's last
// content rows (at least `minimumOverlap` rows, shorter than the content),
// with its next shorter alternative. When there is no such run, the same
// search below the rows both frames share at the top (a fixed header), which
// must have no alternative at all.
std::optional<ExactOverlap> exactFullImageOverlap(const QImage& topFrame, const QImage& bottomFrame,
                                                  int contentHeight, int minimumOverlap,
                                                  const IsCancelled& isCancelled);

}  // namespace marvokel::daemon::scroll
