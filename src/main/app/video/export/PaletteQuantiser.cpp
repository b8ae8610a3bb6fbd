#include "app/video/export/PaletteQuantiser.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace marvokel::video_export {

namespace {

constexpr std::size_t kMaxColours = 256;
constexpr int kBinBits = 5;
constexpr std::size_t kBins = std::size_t{1} << (3 * kBinBits);

std::uint32_t rgb_of(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]; }

std::size_t bin_of(const std::uint8_t* p) {
  return (std::size_t{p[0]} >> 3) << 10 | (std::size_t{p[1]} >> 3) << 5 | (std::size_t{p[2]} >> 3);
}

// Up to 256 distinct colours: each gets its own entry.
bool exact_palette(std::span<const std::uint8_t> rgba, std::size_t count, IndexedImage& out) {
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  out.indices.resize(count);
  std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  std::uint8_t last_index = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = rgb_of(&rgba[i * 4]);
    if (c != last) {
      auto it = index.find(c);
      if (it == index.end()) {
        if (index.size() == kMaxColours) return false;
        it = index.emplace(c, static_cast<std::uint8_t>(index.size())).first;
        out.palette.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c)});
      }
      last = c;
      last_index = it->second;
    }
    out.indices[i] = last_index;
  }
  return true;
}

struct Bin {
  std::uint64_t count = 0;
  std::uint64_t sum[3] = {0, 0, 0};
};

struct Box {
  std::vector<std::uint32_t> bins;  // bin numbers with pixels
  std::uint64_t pixels = 0;
  int axis = 0;
  int range = 0;
};

int channel_of(std::uint32_t bin, int axis) { return (bin >> (10 - 5 * axis)) & 31; }

void measure(Box& box, const std::vector<Bin>& hist) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  box.pixels = 0;
  for (auto b : box.bins) {
    box.pixels += hist[b].count;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], channel_of(b, a));
      hi[a] = std::max(hi[a], channel_of(b, a));
    }
  }
  box.range = -1;
  for (int a = 0; a < 3; ++a)
    if (hi[a] - lo[a] > box.range) {
      box.range = hi[a] - lo[a];
      box.axis = a;
    }
}

}  // namespace

IndexedImage quantise(std::span<const std::uint8_t> rgba, std::size_t pixel_count) {
  IndexedImage out;
  pixel_count = std::min(pixel_count, rgba.size() / 4);
  if (pixel_count == 0) {
    out.palette.push_back({0, 0, 0});
    return out;
  }
  if (exact_palette(rgba, pixel_count, out)) return out;
  out.palette.clear();

  std::vector<Bin> hist(kBins);
  for (std::size_t i = 0; i < pixel_count; ++i) {
    const std::uint8_t* p = &rgba[i * 4];
    Bin& bin = hist[bin_of(p)];
    ++bin.count;
    for (int c = 0; c < 3; ++c) bin.sum[c] += p[c];
  }
  std::vector<Box> boxes(1);
  for (std::uint32_t b = 0; b < kBins; ++b)
    if (hist[b].count) boxes[0].bins.push_back(b);
  measure(boxes[0], hist);

  // Splits the most populous box that still spans more than one bin, at the
  // pixel median along its widest channel.
  while (boxes.size() < kMaxColours) {
    Box* pick = nullptr;
    for (auto& box : boxes)
      if (box.range > 0 && (!pick || box.pixels * (box.range + 1) > pick->pixels * (pick->range + 1))) pick = &box;
    if (!pick) break;
    const int axis = pick->axis;
    std::sort(pick->bins.begin(), pick->bins.end(),
              [&](std::uint32_t a, std::uint32_t b) { return channel_of(a, axis) < channel_of(b, axis); });
    const auto& bins = pick->bins;
    const std::size_t n = bins.size();
    auto same = [&](std::size_t i) { return channel_of(bins[i - 1], axis) == channel_of(bins[i], axis); };
    std::uint64_t seen = 0;
    std::size_t cut = 0;
    while (cut < n && seen * 2 < pick->pixels) seen += hist[bins[cut++]].count;
    // Never between two bins of the same channel value (range > 0, so a change exists).
    std::size_t forward = std::max<std::size_t>(cut, 1);
    while (forward < n && same(forward)) ++forward;
    if (forward < n) {
      cut = forward;
    } else {
      cut = std::min(cut, n - 1);
      while (cut > 0 && same(cut)) --cut;
    }
    Box upper;
    upper.bins.assign(pick->bins.begin() + static_cast<std::ptrdiff_t>(cut), pick->bins.end());
    pick->bins.resize(cut);
    measure(*pick, hist);
    measure(upper, hist);
    boxes.push_back(std::move(upper));
  }

  for (const auto& box : boxes) {
    std::uint64_t sum[3] = {0, 0, 0};
    for (auto b : box.bins)
      for (int c = 0; c < 3; ++c) sum[c] += hist[b].sum[c];
    const std::uint64_t n = std::max<std::uint64_t>(box.pixels, 1);
    out.palette.push_back({static_cast<std::uint8_t>((sum[0] + n / 2) / n), static_cast<std::uint8_t>((sum[1] + n / 2) / n),
                           static_cast<std::uint8_t>((sum[2] + n / 2) / n)});
  }

  // Each used bin maps to the palette entry nearest to its mean colour.
  std::vector<std::int16_t> bin_index(kBins, -1);
  for (std::uint32_t b = 0; b < kBins; ++b) {
    if (!hist[b].count) continue;
    int mean[3];
    for (int c = 0; c < 3; ++c) mean[c] = static_cast<int>(hist[b].sum[c] / hist[b].count);
    int best = 0;
    long best_distance = std::numeric_limits<long>::max();
    for (std::size_t e = 0; e < out.palette.size(); ++e) {
      long d = 0;
      for (int c = 0; c < 3; ++c) {
        const long diff = mean[c] - out.palette[e][c];
        d += diff * diff;
      }
      if (d < best_distance) {
        best_distance = d;
        best = static_cast<int>(e);
      }
    }
    bin_index[b] = static_cast<std::int16_t>(best);
  }
  out.indices.resize(pixel_count);
  for (std::size_t i = 0; i < pixel_count; ++i) out.indices[i] = static_cast<std::uint8_t>(bin_index[bin_of(&rgba[i * 4])]);
  return out;
}

}  // namespace marvokel::video_export
