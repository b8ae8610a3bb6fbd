#include "daemon/scroll/ScrollFrameAligner.h"

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "daemon/scroll/ScrollTestImages.h"
#include "support/ScrollPageFixture.h"

namespace marvokel::daemon::scroll {
namespace {

using marvokel::test::makeScrollPage;
using marvokel::test::ScrollPage;
using test::addNoise;
using test::copyRow;
using test::PollCounter;
using test::randomRows;
using test::rgbaImage;

constexpr int kFrameHeight = 200;

struct FramePair {
  QImage top;
  QImage bottom;
  int expectedOverlap = 0;
};

// Two frames of a view scrolled by `step` document rows.
FramePair scrolled(const ScrollPage& page, int step, int frameHeight = kFrameHeight) {
  return {page.frame(0, frameHeight), page.frame(step, frameHeight), frameHeight - step};
}

QImage uniform(int width, int height) {
  QImage image = rgbaImage(width, height);
  image.fill(QColor(90, 140, 200));
  return image;
}

// Bands of `band` rows in two colours, starting `shift` rows into the pattern.
QImage stripes(int width, int height, int shift, int band = 5) {
  QImage image = rgbaImage(width, height);
  for (int y = 0; y < height; ++y) {
    const bool dark = ((y + shift) / band) % 2 == 0;
    for (int x = 0; x < width; ++x) {
      test::setRgb(image, x, y, dark ? 40 : 230, dark ? 40 : 230, dark ? 60 : 200);
    }
  }
  return image;
}

// A document 1600 pixels wide whose centred 800 columns repeat every
// 2 x `band` rows, beside columns of random pixels: only the full width tells
// the position.
ScrollPage repeatingCentre(int band) {
  std::mt19937 random(31);
  ScrollPage page;
  page.content = rgbaImage(1600, 600);
  randomRows(page.content, 0, 600, random);
  const QImage pattern = stripes(800, 600, 0, band);
  for (int y = 0; y < 600; ++y) {
    std::copy_n(pattern.constScanLine(y), 800 * 4, page.content.scanLine(y) + 400 * 4);
  }
  return page;
}

// Scrolled by 73 rows (overlap 127) while the caller expected 100: the strip's
// one refined match is the wrong repeat at 97, which the full width refutes.
FramePair repeatingCentreScrolled(bool noisy) {
  FramePair pair = scrolled(repeatingCentre(5), 73);
  pair.expectedOverlap = 100;
  if (noisy) addNoise(pair.bottom, 0, kFrameHeight);
  return pair;
}

// Scrolled by 72 rows (overlap 128): every repeat lies on the coarse search's
// rows, so the strip sees an ambiguous match.
FramePair ambiguousCentreScrolled(bool noisy) {
  FramePair pair = scrolled(repeatingCentre(10), 72);
  if (noisy) addNoise(pair.bottom, 0, kFrameHeight);
  return pair;
}

// Two 64-pixel-wide frames whose strip search finds two rows, 120 and 124,
// scoring 0 and 0.2: the top frame ends with 40 rows repeating four rows P, and
// the bottom frame holds 44 rows of P from row 80 on, the last four slightly off.
FramePair tiedRows(int expectedOverlap) {
  std::mt19937 random(5);
  QImage pattern = rgbaImage(64, 4);
  randomRows(pattern, 0, 4, random);
  QImage top = rgbaImage(64, kFrameHeight);
  QImage bottom = rgbaImage(64, kFrameHeight);
  randomRows(top, 0, kFrameHeight, random);
  randomRows(bottom, 0, kFrameHeight, random);
  for (int i = 0; i < 40; ++i) copyRow(pattern, i % 4, top, 160 + i);
  for (int i = 0; i < 44; ++i) copyRow(pattern, i % 4, bottom, 80 + i);
  for (int y = 120; y < 124; ++y) {
    for (int x = 0; x < 64; ++x) bottom.scanLine(y)[x * 4] ^= 2u;
  }
  return {top, bottom, expectedOverlap};
}

// A footer whose rows differ a little between the frames, as a blinking caret does.
FramePair blinkingFooter(bool noisyContent) {
  const ScrollPage page = makeScrollPage(300, 0, 600, 30, 17);
  FramePair pair = scrolled(page, 70);
  for (int y = kFrameHeight - 30; y < kFrameHeight - 18; ++y) {
    for (int x = 150; x < 152; ++x) test::setRgb(pair.bottom, x, y, 0, 0, 0);
  }
  if (noisyContent) addNoise(pair.bottom, 0, kFrameHeight - 30);
  return pair;
}

struct OverlapCase {
  std::string name;
  std::function<FramePair()> frames;
  std::optional<ScrollFrameAlignment> expected;
};

std::vector<OverlapCase> overlapCases() {
  return {
      {"scrolled text", [] { return scrolled(makeScrollPage(300, 0, 600, 0, 1), 120); },
       ScrollFrameAlignment{80, 0}},
      {"scrolled text with a footer of 30 rows",
       [] { return scrolled(makeScrollPage(300, 0, 600, 30, 2), 70); }, ScrollFrameAlignment{100, 30}},
      {"header of 20 and footer of 30 rows",
       [] { return scrolled(makeScrollPage(300, 20, 600, 30, 3), 60); }, ScrollFrameAlignment{110, 30}},
      {"wider than the strip", [] { return scrolled(makeScrollPage(1000, 24, 600, 16, 4), 90); },
       ScrollFrameAlignment{94, 16}},
      {"identical frames",
       [] {
         const QImage frame = makeScrollPage(300, 0, 600, 0, 5).frame(0, kFrameHeight);
         return FramePair{frame, frame, 100};
       },
       std::nullopt},
      {"unrelated frames",
       [] {
         return FramePair{makeScrollPage(300, 0, 600, 0, 6).frame(0, kFrameHeight),
                          makeScrollPage(300, 0, 600, 0, 7).frame(0, kFrameHeight), 100};
       },
       std::nullopt},
      {"39 rows high", [] { return scrolled(makeScrollPage(300, 0, 600, 0, 8), 10, 39); }, std::nullopt},
      {"39 content rows above a footer", [] { return scrolled(makeScrollPage(300, 0, 600, 31, 9), 10, 70); },
       std::nullopt},
      {"40 content rows above a footer", [] { return scrolled(makeScrollPage(300, 0, 600, 31, 9), 1, 71); },
       ScrollFrameAlignment{39, 31}},
      {"widths differ by one pixel",
       [] {
         return FramePair{makeScrollPage(300, 0, 600, 0, 10).frame(0, kFrameHeight),
                          makeScrollPage(301, 0, 600, 0, 10).frame(100, kFrameHeight), 100};
       },
       std::nullopt},
      {"heights differ by one row",
       [] {
         const ScrollPage page = makeScrollPage(300, 0, 600, 0, 11);
         return FramePair{page.frame(0, kFrameHeight), page.frame(100, kFrameHeight + 1), 100};
       },
       std::nullopt},
      {"one uniform colour", [] { return FramePair{uniform(300, 200), uniform(300, 200), 100}; }, std::nullopt},
      // Every 20th row scores 0, the coarse search among them.
      {"a repeating pattern", [] { return FramePair{stripes(300, 200, 0, 10), stripes(300, 200, 4, 10), 100}; },
       std::nullopt},
      // Without a header the smallest overlap is 40 rows; the strip alone never
      // decides it, only an exact match of the rows.
      {"smallest overlap, exact rows", [] { return scrolled(makeScrollPage(300, 0, 600, 0, 12), 160); },
       ScrollFrameAlignment{40, 0}},
      {"smallest overlap, rows not exact",
       [] {
         FramePair pair = scrolled(makeScrollPage(300, 0, 600, 0, 12), 160);
         addNoise(pair.bottom, 0, kFrameHeight);
         return pair;
       },
       std::nullopt},
      {"tie goes to the expected overlap (120)", [] { return tiedRows(120); }, ScrollFrameAlignment{120, 0}},
      {"tie goes to the expected overlap (124)", [] { return tiedRows(124); }, ScrollFrameAlignment{124, 0}},
      {"tie at equal distance keeps the row reached first", [] { return tiedRows(122); },
       ScrollFrameAlignment{120, 0}},
      {"tie with the expected overlap far below", [] { return tiedRows(190); }, ScrollFrameAlignment{124, 0}},
      {"blinking footer, exact content", [] { return blinkingFooter(false); }, ScrollFrameAlignment{100, 30}},
      {"blinking footer, content not exact", [] { return blinkingFooter(true); }, std::nullopt},
      {"repeating centre, exact rows", [] { return repeatingCentreScrolled(false); },
       ScrollFrameAlignment{127, 0}},
      {"repeating centre, rows not exact (full-width search)", [] { return repeatingCentreScrolled(true); },
       ScrollFrameAlignment{127, 0}},
      {"ambiguous centre, exact rows", [] { return ambiguousCentreScrolled(false); }, ScrollFrameAlignment{128, 0}},
      {"ambiguous centre, rows not exact (full-width search)", [] { return ambiguousCentreScrolled(true); },
       ScrollFrameAlignment{128, 0}},
  };
}

TEST(FindOverlap, EdgeCases) {
  for (const OverlapCase& c : overlapCases()) {
    const FramePair pair = c.frames();
    const auto result = findOverlap(pair.top, pair.bottom, pair.expectedOverlap, {});
    if (c.expected) {
      ASSERT_TRUE(result) << c.name;
      EXPECT_EQ(*result, *c.expected) << c.name << ": got " << result->overlap << "/" << result->footerHeight;
    } else {
      EXPECT_FALSE(result) << c.name << ": got " << result->overlap << "/" << result->footerHeight;
    }
  }
}

// Each path through the search must give up at whichever poll says "cancelled".
TEST(FindOverlap, CancellationAtAnyPollGivesNothing) {
  const std::vector<std::pair<std::string, std::function<FramePair()>>> paths = {
      {"strip and full-width check", [] { return scrolled(makeScrollPage(1000, 24, 600, 16, 4), 90); }},
      {"exact rows", [] { return blinkingFooter(false); }},
      {"full-width search after the full-width check", [] { return repeatingCentreScrolled(true); }},
      {"full-width search after an ambiguous strip", [] { return ambiguousCentreScrolled(true); }},
  };
  for (const auto& [name, frames] : paths) {
    const FramePair pair = frames();
    PollCounter counting;
    ASSERT_TRUE(findOverlap(pair.top, pair.bottom, pair.expectedOverlap, counting.test())) << name;
    ASSERT_GT(counting.calls, 10) << name;
    for (long after = 0; after < counting.calls; ++after) {
      PollCounter cancelling{.cancelAfter = after};
      EXPECT_FALSE(findOverlap(pair.top, pair.bottom, pair.expectedOverlap, cancelling.test()))
          << name << ": cancelled after " << after << " of " << counting.calls << " polls";
    }
  }
}

// Two 100-row frames of unrelated random rows, except `header` identical rows at
// the top and `footer` identical rows at the bottom.
FramePair bands(int header, int footer) {
  std::mt19937 random(static_cast<unsigned>(header * 1000 + footer));
  QImage top = rgbaImage(64, 100);
  QImage bottom = rgbaImage(64, 100);
  randomRows(top, 0, 100, random);
  randomRows(bottom, 0, 100, random);
  for (int y = 0; y < header; ++y) copyRow(top, y, bottom, y);
  for (int y = 100 - footer; y < 100; ++y) copyRow(top, y, bottom, y);
  return {top, bottom, 0};
}

// Lifts every channel of one bottom row by 5: nearly equal, not identical.
FramePair withNearlyEqualRow(FramePair pair, int row) {
  for (int i = 0; i < 64 * 4; ++i) {
    if (i % 4 != 3) pair.bottom.scanLine(row)[i] = static_cast<std::uint8_t>(pair.bottom.scanLine(row)[i] ^ 4u);
  }
  return pair;
}

TEST(FixedViewportEdges, BandThresholds) {
  struct Case {
    std::string name;
    FramePair pair;
    FixedViewportEdges expected;
  };
  const std::vector<Case> cases = {
      {"footer of 30 rows", bands(0, 30), {0, {30, true}}},
      {"footer of 50 rows is half the frame", bands(0, 50), {0, {0, true}}},
      {"footer of 49 rows", bands(0, 49), {0, {49, true}}},
      {"footer of 7 rows", bands(0, 7), {0, {0, true}}},
      {"footer of 8 rows", bands(0, 8), {0, {8, true}}},
      {"footer with a nearly equal row", withNearlyEqualRow(bands(0, 30), 85), {0, {30, false}}},
      {"nearly equal rows over half the frame", withNearlyEqualRow(bands(0, 60), 85), {0, {0, true}}},
      {"header of 7 rows", bands(7, 0), {0, {0, true}}},
      {"header of 8 rows", bands(8, 0), {8, {0, true}}},
      {"header with a nearly equal row", withNearlyEqualRow(bands(20, 0), 5), {20, {0, true}}},
      {"header and footer", bands(20, 30), {20, {30, true}}},
      {"header leaving 7 content rows", bands(93, 0), {0, {0, true}}},
      {"header leaving 8 content rows", bands(92, 0), {92, {0, true}}},
      {"header leaving 7 rows above a footer", bands(63, 30), {0, {30, true}}},
      {"frames of different sizes", {rgbaImage(64, 100), rgbaImage(64, 101), 0}, {0, {0, true}}},
  };
  for (const Case& c : cases) {
    const auto edges = fixedViewportEdges(c.pair.top, c.pair.bottom, {});
    ASSERT_TRUE(edges) << c.name;
    EXPECT_EQ(*edges, c.expected) << c.name << ": got header " << edges->headerHeight << ", footer "
                                  << edges->footer.footerRows << (edges->footer.isExact ? "" : " inexact");
  }
}

TEST(FixedViewportEdges, UnreadablePixelsOrCancellationGiveNothing) {
  const FramePair pair = bands(10, 10);
  int reads = 0;
  const PixelExtractor failSecond = [&](const QImage& image) -> std::optional<PixelBuffer> {
    return ++reads == 2 ? std::nullopt : extractPixelData(image);
  };
  EXPECT_FALSE(fixedViewportEdges(pair.top, pair.bottom, {}, failSecond));
  EXPECT_EQ(reads, 2);

  PollCounter counting;
  ASSERT_TRUE(fixedViewportEdges(pair.top, pair.bottom, counting.test()));
  for (long after = 0; after < counting.calls; ++after) {
    PollCounter cancelling{.cancelAfter = after};
    EXPECT_FALSE(fixedViewportEdges(pair.top, pair.bottom, cancelling.test())) << after;
  }
}

TEST(ExactFullImageOverlap, FindsRunsAndTheirAlternatives) {
  // Rows named by letters: equal letters, equal rows; 16 pixels wide.
  const auto frameOf = [](const std::string& rows) {
    QImage image = rgbaImage(16, static_cast<int>(rows.size()));
    for (int y = 0; y < image.height(); ++y) {
      const int c = static_cast<unsigned char>(rows[y]);
      for (int x = 0; x < 16; ++x) test::setRgb(image, x, y, c * 2, 255 - c, (c * 3) % 256);
    }
    return image;
  };
  struct Case {
    std::string name;
    std::string top;
    std::string bottom;
    int minimum;
    std::optional<ExactOverlap> expected;
  };
  const std::vector<Case> cases = {
      {"plain overlap", "abcdefghijklmnopqrst", "klmnopqrstuvwxyzABCD", 8, ExactOverlap{10, 0}},
      {"run shorter than the minimum", "abcdefghijklmnopqrst", "mnopqrstuvwxyzABCDEF", 9, std::nullopt},
      {"alternative run", "abcdefghijklmnababab", "ababababxyzxyzxyzxyz", 2, ExactOverlap{6, 4}},
      {"everything repeats", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst", 8, std::nullopt},
      {"below a shared header", "HHHcdefghijklmnopqrs", "HHHklmnopqrsuvwxyzAB", 4, ExactOverlap{12, 0}},
      {"below a header, with an alternative", "HHHcdefghijklmnabqab", "HHHabqabzzzzzzzzzzzz", 2, std::nullopt},
      {"below a header, too little left", "HHHHHHHHHHHHHHHHcdef", "HHHHHHHHHHHHHHHHefgh", 4, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = exactFullImageOverlap(frameOf(c.top), frameOf(c.bottom), 20, c.minimum, {});
    EXPECT_EQ(result, c.expected) << c.name;
  }
  EXPECT_FALSE(exactFullImageOverlap(frameOf("abcd"), frameOf("abcde"), 4, 1, {}));
}

}  // namespace
}  // namespace marvokel::daemon::scroll
