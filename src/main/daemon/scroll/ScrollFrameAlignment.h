#pragma once

namespace marvokel::daemon::scroll {

// How an upper frame T and the lower frame B that follows it fit together.
struct ScrollFrameAlignment {
  // B's first `overlap` rows are its fixed header or rows T already shows;
  // stitching keeps B from this row on.
  int overlap = 0;
  // The last `footerHeight` rows of both frames are a fixed footer, left out of
  // T when stitching (the footer is drawn once, from the last frame).
  int footerHeight = 0;

  bool operator==(const ScrollFrameAlignment&) const = default;
};

struct ScrollFooterDetection {
  int footerRows = 0;  // 0 when no footer was accepted
  // False when an accepted footer holds rows that were only nearly equal.
  bool isExact = true;

  bool operator==(const ScrollFooterDetection&) const = default;
};

// Tuning of the alignment, fixed for the daemon's lifetime.
// Largest mean channel difference (0 to 255) of rows or strips that count as
// the same content.
inline constexpr double maxMeanOverlapChannelDifference = 18.0;
// Least rows of a fixed band and of an exact overlap; an exact overlap whose
// next shorter explanation reaches this many rows is refused.
inline constexpr int minimumOverlapRows = 8;

}  // namespace marvokel::daemon::scroll
