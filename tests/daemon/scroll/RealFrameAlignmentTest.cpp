// Consecutive frames grabbed from real programs on the test desktop, cropped
// to the area a user selects. The scroll distance of each pair was read off
// the numbered lines (OCR of both frames: where a line sits in each); the
// aligner must add exactly that many new rows, or refuse a pair that shares
// nothing. No pair may pass for a view that did not scroll (the session would
// drop that frame without a word) unless it is one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QImage>

#include "daemon/scroll/LineScrollAlignment.h"
#include "daemon/scroll/ScrollFrameAligner.h"

namespace marvokel::daemon::scroll {
namespace {

QImage frame(const std::string& name) {
  QImage image(QString::fromStdString(std::string(MARVOKEL_SOURCE_DIR) + "/tests/daemon/scroll/fixtures/" + name + ".png"));
  return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

struct RealPair {
  const char* what;
  const char* top;
  const char* bottom;
  std::optional<int> newRows;  // none: nothing to add
  bool unmoved = false;        // the view did not scroll
};

class RealFrames : public ::testing::TestWithParam<RealPair> {};

TEST_P(RealFrames, AddExactlyTheRowsScrolledIn) {
  const RealPair& pair = GetParam();
  const QImage top = frame(pair.top);
  const QImage bottom = frame(pair.bottom);
  ASSERT_FALSE(top.isNull());
  ASSERT_EQ(top.size(), bottom.size());
  const auto alignment = findOverlap(top, bottom, top.height() / 2, {});
  EXPECT_EQ(contentUnmoved(top, bottom, {}), pair.unmoved) << pair.what;
  if (!pair.newRows) {
    EXPECT_FALSE(alignment) << pair.what << ": overlap " << alignment->overlap;
    return;
  }
  ASSERT_TRUE(alignment) << pair.what;
  EXPECT_EQ(top.height() - alignment->footerHeight - alignment->overlap, *pair.newRows)
      << pair.what << ": overlap " << alignment->overlap << ", footer " << alignment->footerHeight;
}

// Row pitches: xterm 19 rows a line, mupdf at 96 dpi 16, Chromium 35 a paragraph.
INSTANTIATE_TEST_SUITE_P(
    Programs, RealFrames,
    ::testing::Values(
        // 25 lines on; the status line shows the file name first, then a prompt.
        RealPair{"less -N", "less-n-0", "less-n-1", 25 * 19},
        // man through less -N: 25 screen rows on (long lines wrap onto rows
        // without a number: "--escape" moves from row 482 to row 7), and the
        // status line's line number changes.
        RealPair{"man in less -N", "man-less-0", "man-less-1", 25 * 19},
        // Within one page: line 124 moves from row 108 to row 52.
        RealPair{"mupdf in a page", "mupdf-page3-a", "mupdf-page3-b", 56},
        // A page turn: lines 002-040, then 042-080; line 041 is in neither.
        RealPair{"mupdf page turn", "mupdf-page-end", "mupdf-next-page", std::nullopt},
        // Maximised, one page a wheel step: lines 001-040, then 121-160, laid
        // out alike 8 rows apart.
        RealPair{"mupdf maximised, page column", "mupdf-maximised-page-column-0",
                 "mupdf-maximised-page-column-1", std::nullopt},
        RealPair{"mupdf maximised, whole window", "mupdf-maximised-0", "mupdf-maximised-1", std::nullopt},
        // 1900 x 1000, the page column, 14 pt lines: lines 1-33 of the first
        // page, then 51-80 of the second; 34-50 are in neither frame.
        RealPair{"mupdf page column, page turn", "mupdf-column-turn-0", "mupdf-column-turn-1", std::nullopt},
        // A sticky header at the top of the area, the page's scrollbar at its
        // right; paragraph 022 moves up 360 rows.
        RealPair{"sticky header", "sticky-header-0", "sticky-header-1", 360},
        // A picture's placeholder near the bottom of the first frame had
        // loaded by the second; paragraph 031 moves up 360 rows.
        RealPair{"late pictures", "late-pictures-0", "late-pictures-1", 360},
        // A placeholder near the top of the second frame had turned into
        // stripes; paragraph 161 moves up 480 rows. Paragraphs 161-163 under
        // 166-168 differ only in a digit, too little for the strip search.
        RealPair{"late pictures, numbers alike", "late-pictures-seam-0", "late-pictures-seam-1", 480},
        // At the page's end the wheel moved nothing, but the last picture
        // (rows 364-483, beside no text) was drawn between the grabs: the end
        // of the content, not a pair that cannot be aligned.
        RealPair{"late pictures, drawn at the end", "late-pictures-end-0", "late-pictures-end-1", std::nullopt,
                 true}),
    [](const ::testing::TestParamInfo<RealPair>& info) {
      std::string name = info.param.top;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace marvokel::daemon::scroll
