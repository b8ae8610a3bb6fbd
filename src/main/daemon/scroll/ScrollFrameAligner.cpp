#include "daemon/scroll/ScrollFrameAligner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "daemon/scroll/LineScrollAlignment.h"
#include "daemon/scroll/StripMetrics.h"

namespace marvokel::daemon::scroll {
namespace {

// Rows of the template strip cut from the upper frame's content bottom.
constexpr int stripHeight = 40;
// The template and search strips are at most this wide, centred.
constexpr int stripWidthLimit = 800;
// Raw scores within this distance count as equal.
constexpr double scoreTolerance = 1.0;
constexpr int coarseStep = 4;
constexpr int refinementRadius = 4;
// Near-best rows spread over this many rows or more make a match ambiguous.
constexpr int ambiguitySpread = 8;
// maxMeanOverlapChannelDifference in raw score units (three channels).
constexpr double maxRawScore = 3.0 * maxMeanOverlapChannelDifference;

constexpr double infinity = std::numeric_limits<double>::infinity();

bool nearlyEqualRows(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int width) {
  const double mean = static_cast<double>(stripDifference(a, b)) / (static_cast<double>(width) * 3.0);
  return mean <= maxMeanOverlapChannelDifference;
}

bool sameOrNearlyEqualRows(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int width,
                           bool& inexact) {
  if (sameRow(a, b)) {
    return true;
  }
  if (nearlyEqualRows(a, b, width)) {
    inexact = true;
    return true;
  }
  return false;
}

std::optional<FixedViewportEdges> edgesOf(const RgbaView& top, const RgbaView& bottom, CancelPoll& cancelled) {
  const int width = top.width;
  const int height = top.height;

  int footerRun = 0;
  bool inexactFooter = false;
  for (int r = height - 1; r >= 0; --r) {
    if (cancelled()) {
      return std::nullopt;
    }
    if (!sameOrNearlyEqualRows(top.row(r), bottom.row(r), width, inexactFooter)) {
      break;
    }
    ++footerRun;
  }

  // A run reaching half the frame is not a footer: the frames hardly differ.
  ScrollFooterDetection footer;
  if (footerRun >= minimumOverlapRows) {
    footer.footerRows = footerRun < height / 2 ? footerRun : 0;
    footer.isExact = !inexactFooter || footerRun >= height / 2;
  }

  const int content = height - footer.footerRows;
  int headerRun = 0;
  bool ignored = false;  // inexact header rows carry no mark
  for (int r = 0; r < content; ++r) {
    if (cancelled()) {
      return std::nullopt;
    }
    if (!sameOrNearlyEqualRows(top.row(r), bottom.row(r), width, ignored)) {
      break;
    }
    ++headerRun;
  }
  const bool header = headerRun >= minimumOverlapRows && content - headerRun >= minimumOverlapRows;
  if (cancelled()) {
    return std::nullopt;
  }
  return FixedViewportEdges{header ? headerRun : 0, footer};
}

// Knuth-Morris-Pratt failure table over rows [first, first + count) of `rows`,
// each row one symbol. False when cancelled.
bool prefixFunction(const RgbaView& rows, int first, int count, std::vector<int>& table,
                    CancelPoll& cancelled) {
  table.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
  for (int i = 1; i < count; ++i) {
    if (cancelled()) {
      return false;
    }
    int j = table[i - 1];
    while (j > 0 && !sameRow(rows.row(first + i), rows.row(first + j))) {
      j = table[j - 1];
    }
    if (sameRow(rows.row(first + i), rows.row(first + j))) {
      ++j;
    }
    table[i] = j;
  }
  return true;
}

// Runs the top frame's rows [first, first + count) through the matcher of the
// bottom frame's rows [first, first + count): the length of the longest run of
// those bottom rows that equals the end of those top rows.
std::optional<int> matchedLength(const RgbaView& top, const RgbaView& bottom, int first, int count,
                                 const std::vector<int>& table, CancelPoll& cancelled) {
  int q = 0;
  for (int i = 0; i < count; ++i) {
    if (cancelled()) {
      return std::nullopt;
    }
    if (q == count) {
      q = table[q - 1];
    }
    const auto text = top.row(first + i);
    while (q > 0 && !sameRow(text, bottom.row(first + q))) {
      q = table[q - 1];
    }
    if (sameRow(text, bottom.row(first + q))) {
      ++q;
    }
  }
  return q;
}

std::optional<ExactOverlap> exactOverlapOf(const RgbaView& top, const RgbaView& bottom, int content,
                                           int minimumOverlap, CancelPoll& cancelled) {
  if (content < 1 || content > top.height) {
    return std::nullopt;
  }
  // A run of 0 rows is no overlap, whatever the caller asks for.
  const int least = std::max(minimumOverlap, 1);
  std::vector<int> table;

  if (!prefixFunction(bottom, 0, content, table, cancelled)) {
    return std::nullopt;
  }
  const auto matched = matchedLength(top, bottom, 0, content, table, cancelled);
  if (!matched) {
    return std::nullopt;
  }
  if (*matched >= least) {
    if (*matched >= content) {
      return std::nullopt;  // nothing new below
    }
    return ExactOverlap{*matched, table[*matched - 1]};
  }

  // Rows both frames show at the same place (a fixed header) hide the match
  // above: search again below them.
  int shared = 0;
  while (shared < content) {
    if (cancelled()) {
      return std::nullopt;
    }
    if (!sameRow(top.row(shared), bottom.row(shared))) {
      break;
    }
    ++shared;
  }
  if (shared == 0 || content - shared <= least) {
    return std::nullopt;
  }
  const int rest = content - shared;
  if (!prefixFunction(bottom, shared, rest, table, cancelled)) {
    return std::nullopt;
  }
  const auto below = matchedLength(top, bottom, shared, rest, table, cancelled);
  if (!below || *below < least || table[*below - 1] != 0) {
    return std::nullopt;
  }
  return ExactOverlap{shared + *below, 0};
}

// The search over the full frame width, for matches the centred strip could
// not tell apart. A row is abandoned as soon as its running score cannot win.
std::optional<ScrollFrameAlignment> wideSearch(const RgbaView& top, const RgbaView& bottom, int content,
                                               int header, int start, int footerRows,
                                               CancelPoll& cancelled) {
  const RgbaView pattern = top.rows(content - stripHeight, stripHeight);
  const RgbaView region = bottom.rows(0, content);
  if (cancelled()) {
    return std::nullopt;
  }
  const double width = top.width;
  double best = infinity;
  double second = infinity;
  int bestRow = content;
  for (int k = start; k <= content; ++k) {
    if (k > start && cancelled()) {
      return std::nullopt;
    }
    const int n = std::min(k - header, stripHeight);
    const double pixels = n * width;
    const double limit = std::min(maxRawScore, best) + scoreTolerance;
    std::int64_t sum = 0;
    bool abandoned = false;
    for (int i = 0; i < n; ++i) {
      sum += stripDifference(pattern.row(stripHeight - n + i), region.row(k - n + i));
      if (static_cast<double>(sum) / pixels > limit) {
        abandoned = true;
        break;
      }
    }
    if (abandoned) {
      continue;
    }
    const double score = static_cast<double>(sum) / pixels;
    if (score < best) {
      second = best;
      best = score;
      bestRow = k;
    } else {
      second = std::min(second, score);
    }
  }
  if (cancelled() || bestRow >= content || best > maxRawScore || second <= best + scoreTolerance) {
    return std::nullopt;
  }
  return ScrollFrameAlignment{bestRow, footerRows};
}

struct Candidate {
  int row = 0;
  double score = 0.0;
};

std::optional<ScrollFrameAlignment> overlapOf(const RgbaView& top, const RgbaView& bottom, int expectedOverlap,
                                              CancelPoll& cancelled) {
  const auto edges = edgesOf(top, bottom, cancelled);
  if (!edges || cancelled()) {
    return std::nullopt;
  }
  const int width = top.width;
  const int header = edges->headerHeight;
  const ScrollFooterDetection footer = edges->footer;
  const int content = top.height - footer.footerRows;
  if (content < stripHeight) {
    return std::nullopt;
  }

  // The 40 content rows just above the footer, searched for in the bottom
  // frame's content, both in a centred strip at most 800 pixels wide.
  const int stripWidth = std::min(width, stripWidthLimit);
  const int x0 = (width - stripWidth) / 2;
  const RgbaView pattern = top.rect(x0, content - stripHeight, stripWidth, stripHeight);
  if (cancelled()) {
    return std::nullopt;
  }
  const RgbaView region = bottom.rect(x0, 0, stripWidth, content);
  if (cancelled()) {
    return std::nullopt;
  }

  int start = stripHeight;
  if (header > 0) {
    start = header + minimumOverlapRows;
    if (content < start) {
      return std::nullopt;
    }
  }
  const int fineEnd = std::min(content + 1, header + stripHeight);
  const std::int64_t preferred =
      footer.footerRows > 0 ? std::max<std::int64_t>(start, std::int64_t{expectedOverlap} - footer.footerRows)
                            : expectedOverlap;

  std::vector<Candidate> candidates;
  // Until some row wins, the best row is the preferred one.
  int bestRow = static_cast<int>(preferred);
  std::int64_t bestDistance = 0;
  double bestScore = infinity;
  // k is a candidate overlap: the bottom frame's rows [k - n, k) against the
  // pattern's last n rows. Order matters: it decides ties and the candidate list.
  const auto score = [&](int k) {
    if (cancelled()) {
      return false;
    }
    const int n = std::min(k - header, stripHeight);
    const double value = n > 0 ? compareStrips(pattern, region.rows(k - n, n)) : infinity;
    candidates.push_back({k, value});
    const std::int64_t distance = std::abs(k - preferred);
    if (value < bestScore - scoreTolerance) {
      bestRow = k;
      bestScore = value;
      bestDistance = distance;
    } else if (std::abs(value - bestScore) <= scoreTolerance && distance < bestDistance) {
      bestRow = k;  // as good, and nearer the expected overlap; the best score stays
      bestDistance = distance;
    }
    return true;
  };

  for (int k = start; k < fineEnd; ++k) {
    if (!score(k)) {
      return std::nullopt;
    }
  }
  for (int k = fineEnd; k <= content; k += coarseStep) {
    if (!score(k)) {
      return std::nullopt;
    }
  }
  const bool coarseMatch = bestScore / 3.0 <= maxMeanOverlapChannelDifference;
  const bool fineCompetes = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) {
    return c.row < fineEnd && c.score <= bestScore + scoreTolerance;
  });
  if (coarseMatch && fineCompetes) {
    // A small overlap competes with the coarse best: score every row the coarse
    // pass skipped.
    if (content + 1 > header + stripHeight) {
      for (int k = fineEnd; k <= content; ++k) {
        if ((k - fineEnd) % coarseStep != 0 && !score(k)) {
          return std::nullopt;
        }
      }
    }
  } else {
    const int last = std::min(bestRow + refinementRadius, content);
    for (int k = std::max(fineEnd, bestRow - refinementRadius); k <= last; ++k) {
      if (!score(k)) {
        return std::nullopt;
      }
    }
  }

  bool anyNearBest = false;
  int lowest = 0;
  int highest = 0;
  for (const Candidate& c : candidates) {
    if (c.score <= bestScore + scoreTolerance) {
      lowest = anyNearBest ? std::min(lowest, c.row) : c.row;
      highest = anyNearBest ? std::max(highest, c.row) : c.row;
      anyNearBest = true;
    }
  }
  const bool ambiguous =
      anyNearBest && (lowest < fineEnd ? lowest != highest : highest - lowest >= ambiguitySpread);
  const bool acceptable = bestScore / 3.0 <= maxMeanOverlapChannelDifference;

  const auto accept = [&]() -> std::optional<ScrollFrameAlignment> {
    if (cancelled() || bestRow >= content) {
      return std::nullopt;  // also when nothing new would be left below
    }
    return ScrollFrameAlignment{bestRow, footer.footerRows};
  };

  bool wide = false;
  bool bad = false;
  bool reject = true;
  bool verify = false;
  if (footer.isExact) {
    // Without a header the smallest overlap, `start`, is never taken from the
    // strip alone.
    const bool strong = acceptable && (header > 0 || bestRow != start);
    if (!ambiguous) {
      verify = strong;
    } else if (strong) {
      wide = stripWidth < width;
    }
  }

  if (verify) {
    if (stripWidth >= width) {
      return accept();
    }
    const auto recorded = std::find_if(candidates.begin(), candidates.end(),
                                       [&](const Candidate& c) { return c.row == bestRow; });
    if (recorded == candidates.end()) {
      return accept();
    }
    if (cancelled()) {
      return std::nullopt;
    }
    // Does the strip's match hold across the full width?
    const int n = std::min(bestRow - header, stripHeight);
    const RgbaView topRows = top.rows(content - n, n);
    const RgbaView bottomRows = bottom.rows(bestRow - n, n);
    if (cancelled()) {
      return std::nullopt;
    }
    if (sameStrip(topRows, bottomRows)) {
      return accept();
    }
    const double full = compareStrips(topRows, bottomRows);
    if (full <= recorded->score) {
      return accept();
    }
    reject = false;
    wide = false;
    bad = full / 3.0 > maxMeanOverlapChannelDifference;
  }

  const auto exact = exactOverlapOf(top, bottom, content, minimumOverlapRows, cancelled);
  if (cancelled.fired()) {
    return std::nullopt;
  }
  if (exact) {
    if (exact->alternative < minimumOverlapRows) {
      return ScrollFrameAlignment{exact->overlap, footer.footerRows};
    }
    return std::nullopt;  // a repeated pattern: a shorter run would fit as well
  }
  if (wide || (!reject && bad)) {
    return wideSearch(top, bottom, content, header, start, footer.footerRows, cancelled);
  }
  if (reject) {
    return std::nullopt;
  }
  return accept();
}

struct FramePixels {
  PixelBuffer top;
  PixelBuffer bottom;
};

std::optional<FramePixels> readBoth(const QImage& top, const QImage& bottom, const PixelExtractor& extract,
                                    CancelPoll& cancelled) {
  auto topPixels = extract ? extract(top) : extractPixelData(top);
  if (cancelled()) {
    return std::nullopt;
  }
  auto bottomPixels = extract ? extract(bottom) : extractPixelData(bottom);
  if (cancelled() || !topPixels || !bottomPixels) {
    return std::nullopt;
  }
  const RgbaView& t = topPixels->view();
  const RgbaView& b = bottomPixels->view();
  if (t.empty() || t.width != top.width() || t.height != top.height() || b.width != t.width ||
      b.height != t.height) {
    return std::nullopt;
  }
  return FramePixels{std::move(*topPixels), std::move(*bottomPixels)};
}

}  // namespace

std::optional<ScrollFrameAlignment> findOverlap(const QImage& topFrame, const QImage& bottomFrame,
                                                int expectedOverlap, const IsCancelled& isCancelled) {
  CancelPoll cancelled(isCancelled);
  if (cancelled() || topFrame.size() != bottomFrame.size()) {
    return std::nullopt;
  }
  const auto pixels = readBoth(topFrame, bottomFrame, {}, cancelled);
  if (!pixels) {
    return std::nullopt;
  }
  // Whole-line scrolling of sparse text beside a moving scrollbar, under a
  // cursor line that stays, defeats the strip search (nearly every row looks
  // alike, so the fixed line is missed) and the row-exact search alike. Where
  // every block of the frames moved exactly, that answer is the sure one.
  const auto lines = LineComparison::of(pixels->top.view(), pixels->bottom.view(), cancelled);
  if (!lines) {
    return std::nullopt;
  }
  if (auto alignment = lines->overlap(cancelled)) {
    return alignment;
  }
  // A view that did not scroll (only a caret blinked, a thumb moved or a
  // picture was drawn in place) has nothing to add, whatever a strip that
  // nearly matches somewhere suggests.
  if (cancelled.fired() || lines->unmoved(cancelled) || cancelled.fired()) {
    return std::nullopt;
  }
  // Some of the view changed between the grabs besides scrolling (a picture
  // that loaded, a pager's status line): the shift most rows agree on
  // exactly. It goes before the strip search, whose tolerance takes lines
  // that differ in one digit ("Line 161" on "Line 166") for the same.
  if (auto alignment = lines->majorityOverlap(cancelled)) {
    return alignment;
  }
  if (cancelled.fired()) {
    return std::nullopt;
  }
  return overlapOf(pixels->top.view(), pixels->bottom.view(), expectedOverlap, cancelled);
}

std::optional<FixedViewportEdges> fixedViewportEdges(const QImage& topFrame, const QImage& bottomFrame,
                                                     const IsCancelled& isCancelled,
                                                     const PixelExtractor& extractPixels) {
  CancelPoll cancelled(isCancelled);
  if (cancelled()) {
    return std::nullopt;
  }
  if (topFrame.size() != bottomFrame.size()) {
    return FixedViewportEdges{};
  }
  const auto pixels = readBoth(topFrame, bottomFrame, extractPixels, cancelled);
  if (!pixels) {
    return std::nullopt;
  }
  return edgesOf(pixels->top.view(), pixels->bottom.view(), cancelled);
}

std::optional<ExactOverlap> exactFullImageOverlap(const QImage& topFrame, const QImage& bottomFrame,
                                                  int contentHeight, int minimumOverlap,
                                                  const IsCancelled& isCancelled) {
  CancelPoll cancelled(isCancelled);
  if (topFrame.size() != bottomFrame.size() || cancelled()) {
    return std::nullopt;
  }
  const auto pixels = readBoth(topFrame, bottomFrame, {}, cancelled);
  if (!pixels) {
    return std::nullopt;
  }
  return exactOverlapOf(pixels->top.view(), pixels->bottom.view(), contentHeight, minimumOverlap, cancelled);
}

}  // namespace marvokel::daemon::scroll
