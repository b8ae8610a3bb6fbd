#pragma once

#include <cstdint>

#include <QImage>

namespace marvokel::test {

// A scrolled view for alignment and stitching: a fixed header band, a tall
// document and a fixed footer band, each Format_RGBA8888_Premultiplied and
// opaque. The same seed gives the same pixels.
struct ScrollPage {
  QImage header;   // null when the view has no header
  QImage content;
  QImage footer;   // null when the view has no footer

  int headerRows() const { return header.isNull() ? 0 : header.height(); }
  int footerRows() const { return footer.isNull() ? 0 : footer.height(); }

  // What the view shows with the document scrolled down by `contentOffset`
  // rows: header, then `frameHeight` minus the bands' rows of the document,
  // then footer.
  QImage frame(int contentOffset, int frameHeight) const;
  // Header, the whole document and footer: what a perfect stitch gives.
  QImage whole() const;
};

// Lines of text-like glyphs (random 7 x 12 glyph bitmaps in words of several
// colours) on line backgrounds that alternate between two tints, with
// 4-row gaps between lines.
QImage makeTextRows(int width, int rows, std::uint32_t seed);

// A toolbar-like band: a dark bar with lighter button blocks and light glyphs.
QImage makeBand(int width, int rows, std::uint32_t seed);

ScrollPage makeScrollPage(int width, int headerRows, int contentRows, int footerRows, std::uint32_t seed);

}  // namespace marvokel::test
