#include "daemon/scroll/LineScrollAlignment.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <future>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "daemon/scroll/PixelBuffer.h"

namespace marvokel::daemon::scroll {
namespace {

// Columns are compared in blocks this wide, so a scrollbar or a caret spoils
// a few blocks of a row, not the whole row.
constexpr int kBlockPixels = 8;

// Rows above the fixed footer below which frames are not aligned at all, as
// for the strip search.
constexpr int kLeastContentRows = 40;

// Blocks allowed to change in place, side by side: a scrollbar is two or
// three blocks wide.
int tolerableBlocks(int blocks) { return std::max(3, blocks / 16); }

using Hashes = LineComparison::Hashes;

// Two 64-bit words folded through their 128-bit product: one multiply mixes
// every bit of both into the result.
std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

constexpr std::uint64_t kSecrets[5] = {0xa0761d6478bd642full, 0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull,
                                       0x589965cc75374cc3ull, 0x1d8e4e27c47d124full};

// A block of up to kBlockPixels pixels (32 bytes), a word at a time; a
// shorter block at a row's end is hashed as if padded with zeros, with its
// length mixed in.
std::uint32_t blockHash(const std::uint8_t* bytes, std::size_t length) {
  std::uint64_t w[4] = {0, 0, 0, 0};
  std::memcpy(w, bytes, std::min<std::size_t>(length, sizeof w));
  const std::uint64_t h =
      fold(fold(w[0] ^ kSecrets[0], w[1] ^ kSecrets[1]) ^ fold(w[2] ^ kSecrets[2], w[3] ^ kSecrets[3]) ^ length,
           kSecrets[4]);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

bool sameRowAt(const Hashes& a, const Hashes& b, int row) {
  for (int k = 0; k < a.blocks; ++k) {
    if (a.at(row, k) != b.at(row, k)) return false;
  }
  return true;
}

// The blocks [first, first + count) that did not follow `shift` are a
// scrollbar (at an edge of the view) or a caret (one short run of rows), not
// text that differs: pages of one document laid out alike (numbered lines at
// the same places) must not pass for a scroll within one page.
bool tolerableBand(const Hashes& t, const Hashes& b, int first, int count, int header, int end, int shift) {
  const int reach = tolerableBlocks(t.blocks);
  if (first < reach || first + count > t.blocks - reach) return true;
  int changedRows = 0;
  int runs = 0;
  bool previous = false;
  for (int r = header; r < end; ++r) {
    bool changed = false;
    for (int k = first; k < first + count && !changed; ++k) changed = b.at(r, k) != t.at(r + shift, k);
    changedRows += changed ? 1 : 0;
    runs += changed && !previous ? 1 : 0;
    previous = changed;
  }
  return runs <= 1 && 4 * changedRows <= end - header;
}

// Rows that did not move: a fixed header above, a cursor or status line
// below. None when nothing moved at all.
std::optional<std::pair<int, int>> fixedRows(const Hashes& t, const Hashes& b) {
  const int height = t.rows;
  int header = 0;
  while (header < height && sameRowAt(t, b, header)) ++header;
  if (header == height) return std::nullopt;
  int footer = 0;
  while (height - 1 - footer > header && sameRowAt(t, b, height - 1 - footer)) ++footer;
  return std::pair{header, footer};
}

std::optional<LineComparison> compareImages(const QImage& topFrame, const QImage& bottomFrame,
                                            CancelPoll& cancelled) {
  if (cancelled() || topFrame.isNull() || topFrame.size() != bottomFrame.size()) return std::nullopt;
  auto top = extractPixelData(topFrame);
  auto bottom = extractPixelData(bottomFrame);
  if (!top || !bottom || cancelled()) return std::nullopt;
  return LineComparison::of(top->view(), bottom->view(), cancelled);
}

}  // namespace

bool LineComparison::Hashes::varies(int block, int first, int last) const {
  if (last - first < 2) return false;
  return changes_[static_cast<std::size_t>(last - 1) * blocks + block] !=
         changes_[static_cast<std::size_t>(first) * blocks + block];
}

std::optional<LineComparison::Hashes> LineComparison::Hashes::of(const RgbaView& view, CancelPoll& cancelled) {
  Hashes result;
  result.rows = view.height;
  result.blocks = (view.width + kBlockPixels - 1) / kBlockPixels;
  const std::size_t cells = static_cast<std::size_t>(result.rows) * result.blocks;
  // Every cell is written below: no clearing first.
  result.hashes_.reset(new std::uint32_t[cells]);
  result.changes_.reset(new std::uint16_t[cells]);
  constexpr std::size_t kBlockBytes = kBlockPixels * 4;
  for (int r = 0; r < view.height; ++r) {
    if (cancelled()) return std::nullopt;
    const auto row = view.row(r);
    std::uint32_t* hashes = &result.hashes_[static_cast<std::size_t>(r) * result.blocks];
    std::uint16_t* changes = &result.changes_[static_cast<std::size_t>(r) * result.blocks];
    for (int b = 0; b < result.blocks; ++b) {
      const std::size_t begin = static_cast<std::size_t>(b) * kBlockBytes;
      hashes[b] = blockHash(row.data() + begin, std::min(row.size() - begin, kBlockBytes));
    }
    if (r == 0) {
      std::fill_n(changes, result.blocks, std::uint16_t{0});
      continue;
    }
    const std::uint32_t* above = hashes - result.blocks;
    const std::uint16_t* changesAbove = changes - result.blocks;
    for (int b = 0; b < result.blocks; ++b)
      changes[b] = static_cast<std::uint16_t>(changesAbove[b] + (hashes[b] != above[b] ? 1 : 0));
  }
  return result;
}

std::optional<LineComparison> LineComparison::of(const RgbaView& top, const RgbaView& bottom, CancelPoll& cancelled) {
  if (cancelled() || top.empty() || top.width != bottom.width || top.height != bottom.height) return std::nullopt;
  // The top frame is hashed on a thread of its own beside the bottom one
  // (most of the pair's time); that thread is not cancelled (the cancel test
  // is the caller's thread's), it ends after a frame's hashing at most.
  std::future<std::optional<Hashes>> topOnItsOwn;
  try {
    topOnItsOwn = std::async(std::launch::async, [&top] {
      const IsCancelled never;
      CancelPoll notCancelled(never);
      return Hashes::of(top, notCancelled);
    });
  } catch (const std::system_error&) {
    // No thread to be had: one after the other.
  }
  auto bottomHashes = Hashes::of(bottom, cancelled);
  auto topHashes = topOnItsOwn.valid() ? topOnItsOwn.get() : Hashes::of(top, cancelled);
  if (!topHashes || !bottomHashes || cancelled()) return std::nullopt;
  return LineComparison(std::move(*topHashes), std::move(*bottomHashes));
}

std::optional<ScrollFrameAlignment> LineComparison::overlap(CancelPoll& cancelled) const {
  const Hashes& t = top_;
  const Hashes& b = bottom_;
  const int height = t.rows;

  const auto fixed = fixedRows(t, b);
  if (!fixed) return std::nullopt;
  const auto [header, footer] = *fixed;
  if (height - footer < kLeastContentRows) return std::nullopt;

  const int tolerance = tolerableBlocks(t.blocks);
  int bestShift = 0;
  int bestScore = 0;
  bool tied = false;
  // The content moved up by `shift` rows: bottom row r shows top row r + shift.
  for (int shift = 1; height - footer - shift - header >= minimumOverlapRows; ++shift) {
    if (cancelled()) return std::nullopt;
    const int end = height - footer - shift;  // bottom rows [header, end) against top rows [header + shift, ...)
    int score = 0;
    int failed = 0;
    int firstFailed = -1;
    bool scattered = false;  // the changed blocks are not one band
    for (int k = 0; k < t.blocks && failed <= tolerance && !scattered; ++k) {
      const bool topShows = t.varies(k, header + shift, height - footer);
      const bool bottomShows = b.varies(k, header, end);
      bool matched = true;
      if (!topShows && !bottomShows) {
        matched = t.at(header + shift, k) == b.at(header, k);
      } else {
        for (int r = header; r < end && matched; ++r) matched = b.at(r, k) == t.at(r + shift, k);
      }
      if (!matched) {
        if (firstFailed < 0) firstFailed = k;
        scattered = k != firstFailed + failed;
        ++failed;
      } else if (topShows) {
        ++score;  // only blocks that show something tell one shift from another
      }
    }
    if (failed > tolerance || scattered || score == 0) continue;
    if (failed > 0 && !tolerableBand(t, b, firstFailed, failed, header, end, shift)) continue;
    if (score > bestScore) {
      bestScore = score;
      bestShift = shift;
      tied = false;
    } else if (score == bestScore) {
      tied = true;  // a repeated pattern: two shifts explain the frames equally well
    }
  }
  if (cancelled() || bestScore == 0 || tied) return std::nullopt;
  return ScrollFrameAlignment{height - footer - bestShift, footer};
}

namespace {

// One hash per row, from the row's block hashes.
std::vector<std::uint64_t> rowHashes(const Hashes& h) {
  std::vector<std::uint64_t> rows(static_cast<std::size_t>(h.rows));
  for (int r = 0; r < h.rows; ++r) {
    std::uint64_t value = kSecrets[4];
    for (int k = 0; k < h.blocks; ++k) value = fold(value ^ h.at(r, k), kSecrets[k % 4]);
    rows[static_cast<std::size_t>(r)] = value;
  }
  return rows;
}

// A row of one colour (a gap between pages, a margin): its last block may be
// narrower and is not looked at.
bool uniformRow(const Hashes& h, int row) {
  for (int k = 1; k + 1 < h.blocks; ++k) {
    if (h.at(row, k) != h.at(row, 0)) return false;
  }
  return true;
}

}  // namespace

std::optional<ScrollFrameAlignment> LineComparison::majorityOverlap(CancelPoll& cancelled) const {
  const Hashes& t = top_;
  const Hashes& b = bottom_;
  const int height = t.rows;

  const auto fixed = fixedRows(t, b);
  if (!fixed) return std::nullopt;
  const auto [header, footer] = *fixed;
  const int end = height - footer;  // the moving rows are [header, end) in both frames
  if (end - header < kLeastContentRows || cancelled()) return std::nullopt;

  const std::vector<std::uint64_t> topRows = rowHashes(t);
  const std::vector<std::uint64_t> bottomRows = rowHashes(b);
  if (cancelled()) return std::nullopt;

  std::unordered_map<std::uint64_t, std::vector<int>> where;
  where.reserve(static_cast<std::size_t>(end - header));
  for (int r = header; r < end; ++r) {
    if (!uniformRow(t, r)) where[topRows[static_cast<std::size_t>(r)]].push_back(r);
  }

  // votes[s]: rows of the bottom frame that the top frame shows s rows lower.
  std::vector<int> votes(static_cast<std::size_t>(height), 0);
  for (int r = header; r < end; ++r) {
    if (cancelled()) return std::nullopt;
    const auto found = where.find(bottomRows[static_cast<std::size_t>(r)]);
    if (found == where.end() || found->second.size() > 2) continue;
    for (const int row : found->second) {
      if (row > r) ++votes[static_cast<std::size_t>(row - r)];
    }
  }
  int best = 0;
  for (int s = 1; s < height; ++s) {
    if (votes[static_cast<std::size_t>(s)] > votes[static_cast<std::size_t>(best)]) best = s;
  }
  const int bestVotes = votes[static_cast<std::size_t>(best)];
  if (bestVotes < minimumOverlapRows) return std::nullopt;
  // Rows repeated once (two equal lines, a glyph's straight stem) also vote
  // for a neighbour of the shift; any other shift with half the votes is a rival.
  for (int s = 1; s < height; ++s) {
    if (std::abs(s - best) > 1 && 2 * votes[static_cast<std::size_t>(s)] >= bestVotes) return std::nullopt;
  }

  const int shared = end - best - header;  // bottom rows [header, end - best) show top rows [header + best, end)
  if (shared < minimumOverlapRows) return std::nullopt;
  int matched = 0;
  int lastMatched = -1;  // in the top frame
  for (int r = header; r < end - best; ++r) {
    if (bottomRows[static_cast<std::size_t>(r)] == topRows[static_cast<std::size_t>(r + best)]) {
      ++matched;
      lastMatched = r + best;
    }
  }
  if (2 * matched < shared || cancelled()) return std::nullopt;

  // The top frame's rows below the last one the shift explains (a status line
  // that changed, a fixed footer) are left out of the top frame.
  const int left = height - 1 - lastMatched;
  const int overlap = height - left - best;
  if (3 * left > height || overlap - header < minimumOverlapRows) return std::nullopt;
  return ScrollFrameAlignment{overlap, left};
}

bool LineComparison::unmoved(CancelPoll& cancelled) const {
  const Hashes& t = top_;
  const Hashes& b = bottom_;
  std::vector<bool> changedBlocks(static_cast<std::size_t>(t.blocks), false);
  std::vector<bool> rowsChanged(static_cast<std::size_t>(t.rows), false);
  int changedRows = 0;
  for (int r = 0; r < t.rows; ++r) {
    if (cancelled()) return false;
    bool rowChanged = false;
    for (int k = 0; k < t.blocks; ++k) {
      if (t.at(r, k) != b.at(r, k)) {
        changedBlocks[static_cast<std::size_t>(k)] = true;
        rowChanged = true;
      }
    }
    rowsChanged[static_cast<std::size_t>(r)] = rowChanged;
    changedRows += rowChanged ? 1 : 0;
  }
  if (3 * changedRows > t.rows) return false;
  const auto blocks = std::count(changedBlocks.begin(), changedBlocks.end(), true);
  if (blocks <= tolerableBlocks(t.blocks)) return true;
  // Wider changes: a region that was drawn in place (a picture that loaded
  // once it came into view) while the rest stayed where it was. Rows that
  // stay and occur only once in the frame (lines of text) would have moved
  // with any scroll; besides them only fixed bars stay, and those are thin.
  const std::vector<std::uint64_t> rows = rowHashes(t);
  std::unordered_map<std::uint64_t, int> seen;
  seen.reserve(rows.size());
  for (const std::uint64_t row : rows) ++seen[row];
  int stayingLines = 0;
  for (int r = 0; r < t.rows; ++r) {
    if (!rowsChanged[static_cast<std::size_t>(r)] && seen[rows[static_cast<std::size_t>(r)]] == 1 && !uniformRow(t, r))
      ++stayingLines;
  }
  return !cancelled() && stayingLines >= kLeastContentRows;
}

std::optional<ScrollFrameAlignment> lineScrollOverlap(const QImage& topFrame, const QImage& bottomFrame,
                                                      const IsCancelled& isCancelled) {
  CancelPoll cancelled(isCancelled);
  const auto comparison = compareImages(topFrame, bottomFrame, cancelled);
  return comparison ? comparison->overlap(cancelled) : std::nullopt;
}

bool contentUnmoved(const QImage& topFrame, const QImage& bottomFrame, const IsCancelled& isCancelled) {
  CancelPoll cancelled(isCancelled);
  const auto comparison = compareImages(topFrame, bottomFrame, cancelled);
  return comparison && comparison->unmoved(cancelled);
}

}  // namespace marvokel::daemon::scroll
