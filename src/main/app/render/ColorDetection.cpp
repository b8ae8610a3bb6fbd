#include "app/render/ColorDetection.h"

#include <cstdlib>
#include <fmt/format.h>

#include "app/theme/color/Color.h"

namespace marvokel::color_detection {
namespace {

// Channel distance above which a pixel is content rather than border.
constexpr int kColorTolerance = 30;
// Alpha from which a pixel counts as content.
constexpr int kMinContentAlpha = 128;
// Kept between detected content and the reported insets.
constexpr std::uint32_t kMargin = 10;
// Images larger than this on a side are scanned at every second pixel.
constexpr std::uint32_t kSparseScanSide = 1000;

}  // namespace

std::optional<std::array<std::uint8_t, 4>> pixel_rgba(const ImageView& view, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x >= view.width || y >= view.height) return std::nullopt;
  const std::size_t i = (std::size_t(y) * view.width + std::size_t(x)) * 4;
  if (i + 3 >= view.pixels.size()) return std::nullopt;
  const std::uint32_t a = view.pixels[i + 3];
  if (a == 0) return std::array<std::uint8_t, 4>{0, 0, 0, 0};
  std::array<std::uint8_t, 4> out{view.pixels[i], view.pixels[i + 1], view.pixels[i + 2], std::uint8_t(a)};
  if (a == 255) return out;
  for (int c = 0; c < 3; ++c) {
    const std::uint32_t stored = view.pixels[i + c];
    const std::uint32_t p = view.alpha == Alpha::Premultiplied ? stored : a * stored / 255;
    out[c] = std::uint8_t(std::min<std::uint32_t>(255, (p * 255 + a / 2) / a));
  }
  return out;
}

void count_strip_colors(const ImageView& view, std::int64_t x0, std::int64_t y0, std::int64_t width,
                        std::int64_t height, ColorHistogram& histogram) {
  for (std::int64_t y = y0; y < y0 + height; ++y) {
    for (std::int64_t x = x0; x < x0 + width; ++x) {
      const auto px = pixel_rgba(view, x, y);
      if (!px || (*px)[3] == 0) continue;
      const std::uint32_t key = std::uint32_t((*px)[0]) << 16 | std::uint32_t((*px)[1]) << 8 | (*px)[2];
      auto [it, inserted] =
          histogram.entries.try_emplace(key, ColorHistogram::Entry{0, std::uint32_t(histogram.entries.size())});
      ++it->second.count;
    }
  }
}

std::optional<std::string> most_frequent_color(const ColorHistogram& histogram) {
  const std::pair<const std::uint32_t, ColorHistogram::Entry>* best = nullptr;
  for (const auto& entry : histogram.entries) {
    if (!best || entry.second.count > best->second.count ||
        (entry.second.count == best->second.count && entry.second.first_seen < best->second.first_seen)) {
      best = &entry;
    }
  }
  if (!best) return std::nullopt;
  return fmt::format("#{:06x}", best->first);
}

std::optional<EdgeInsets> detect_edge_color(const ImageView& view) {
  const std::uint32_t w = view.width;
  const std::uint32_t h = view.height;
  if (w == 0 || h == 0) return std::nullopt;

  ColorHistogram histogram;
  count_strip_colors(view, 0, 0, w, 1, histogram);
  count_strip_colors(view, 0, std::int64_t(h) - 1, w, 1, histogram);
  if (h > 2) {
    count_strip_colors(view, 0, 1, 1, std::int64_t(h) - 2, histogram);
    count_strip_colors(view, std::int64_t(w) - 1, 1, 1, std::int64_t(h) - 2, histogram);
  }
  const auto hex = most_frequent_color(histogram);
  if (!hex) return std::nullopt;
  const auto reference_color = color::parse_color(*hex);
  if (!reference_color) return std::nullopt;
  const auto reference = reference_color->to_rgba8();

  const std::uint32_t step = (w > kSparseScanSide || h > kSparseScanSide) ? 2 : 1;
  auto differs = [&](std::uint32_t x, std::uint32_t y) {
    const auto px = pixel_rgba(view, x, y);
    if (!px || (*px)[3] < kMinContentAlpha) return false;
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int((*px)[c]) - int(reference[c])) > kColorTolerance) return true;
    }
    return false;
  };
  auto row_has_content = [&](std::uint32_t y) {
    for (std::uint32_t x = 0; x < w; x += step) {
      if (differs(x, y)) return true;
    }
    return false;
  };
  auto column_has_content = [&](std::uint32_t x) {
    for (std::uint32_t y = 0; y < h; y += step) {
      if (differs(x, y)) return true;
    }
    return false;
  };

  std::uint32_t first_row = h;
  for (std::uint32_t y = 0; y < h; ++y) {
    if (row_has_content(y)) { first_row = y; break; }
  }
  std::optional<std::uint32_t> last_row;
  for (std::uint32_t y = h; y-- > 0;) {
    if (row_has_content(y)) { last_row = y; break; }
  }
  std::uint32_t first_column = w;
  for (std::uint32_t x = 0; x < w; ++x) {
    if (column_has_content(x)) { first_column = x; break; }
  }
  std::optional<std::uint32_t> last_column;
  for (std::uint32_t x = w; x-- > 0;) {
    if (column_has_content(x)) { last_column = x; break; }
  }

  const std::uint32_t top = first_row;
  const std::uint32_t bottom = last_row ? h - 1 - *last_row : 0;
  const std::uint32_t left = first_column;
  const std::uint32_t right = last_column ? w - 1 - *last_column : 0;

  EdgeInsets insets;
  insets.top = (top < h && top >= kMargin) ? top - kMargin : 0;
  insets.right = (last_column && right >= kMargin) ? right - kMargin : 0;
  insets.bottom = (last_row && bottom >= kMargin) ? bottom - kMargin : 0;
  insets.left = (left < w && left >= kMargin) ? left - kMargin : 0;
  if (insets == EdgeInsets{}) return std::nullopt;
  return insets;
}

}  // namespace marvokel::color_detection
