#pragma once

#include <optional>

#include <QImage>

#include <cstdint>
#include <memory>
#include <utility>

#include "daemon/scroll/Cancellation.h"
#include "daemon/scroll/RgbaView.h"
#include "daemon/scroll/ScrollFrameAlignment.h"

namespace marvokel::daemon::scroll {

// One hash per row and narrow column block of each of two frames of
// the same size, made once and read by both tests below (a hash of two
// 2880 x 1800 frames is most of what they cost).
class LineComparison {
 public:
  // None when cancelled or when the views differ in size or are empty.
  static std::optional<LineComparison> of(const RgbaView& top, const RgbaView& bottom, CancelPoll& cancelled);

  // As lineScrollOverlap and contentUnmoved below.
  std::optional<ScrollFrameAlignment> overlap(CancelPoll& cancelled) const;

  // The shift most rows agree on, for frames where some of the view changed
  // between the two grabs besides scrolling: a picture that loaded, a pager's
  // status line, a header that stays while the rest moves. Only rows that
  // occur at most twice in the top frame vote (a blank row or a page gap
  // says nothing about the shift); the shift is taken when it has no rival
  // and at least half of the shared rows match exactly under it. Rows at
  // the bottom of the top frame that the shift does not explain are left
  // out of it (as footer rows, drawn once from the last frame).
  std::optional<ScrollFrameAlignment> majorityOverlap(CancelPoll& cancelled) const;
  bool unmoved(CancelPoll& cancelled) const;

  // One frame's hashes. Kept small (a frame's pages are faulted in afresh
  // for every pair, which cost more than the hashing itself): 32 bits a
  // block, and changes counted in 16 bits, enough for any X11 screen
  // (at most 32767 rows).
  class Hashes {
   public:
    int rows = 0;
    int blocks = 0;

    std::uint32_t at(int row, int block) const { return hashes_[static_cast<std::size_t>(row) * blocks + block]; }
    // True when rows [first, last) of the block are not all alike.
    bool varies(int block, int first, int last) const;
    static std::optional<Hashes> of(const RgbaView& view, CancelPoll& cancelled);

   private:
    std::unique_ptr<std::uint32_t[]> hashes_;
    // Per row and block: changes of the block's hash from row 0 down to the row.
    std::unique_ptr<std::uint16_t[]> changes_;
  };

 private:
  LineComparison(Hashes top, Hashes bottom) : top_(std::move(top)), bottom_(std::move(bottom)) {}

  Hashes top_;
  Hashes bottom_;
};

// Alignment for views the strip search cannot follow: terminals and text
// viewers scroll by whole lines of sparse text, keep a cursor or status line
// in place and move a scrollbar thumb beside the text. Rows are compared
// exactly, in narrow column blocks: rows identical at the top and bottom of
// both frames are fixed (never part of the overlap), and a few blocks that
// change without scrolling (a scrollbar, a caret) are tolerated as long as
// every other block that shows something scrolled by the same number of
// rows. Nothing when no single shift explains the frames.
std::optional<ScrollFrameAlignment> lineScrollOverlap(const QImage& topFrame, const QImage& bottomFrame,
                                                      const IsCancelled& isCancelled);

// True when the bottom frame shows what the top one shows at the same place,
// apart from a small patch (a blinking caret, a scrollbar thumb) or a region
// drawn in place beside lines that stayed (a picture that loaded at the end
// of a page): the view did not scroll. False for frames of different sizes or
// when cancelled.
bool contentUnmoved(const QImage& topFrame, const QImage& bottomFrame, const IsCancelled& isCancelled);

}  // namespace marvokel::daemon::scroll
