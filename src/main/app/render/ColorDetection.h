#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

// Finds the dominant colour along an image's border and how far a border of
// that colour reaches into the image on each side.
namespace marvokel::color_detection {

enum class Alpha { Straight, Premultiplied };

// 4 bytes a pixel, R, G, B, A, row-major, no padding.
struct ImageView {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Alpha alpha = Alpha::Premultiplied;
};

// Widths of an image's uniform border, in pixels.
struct EdgeInsets {
  std::uint32_t top = 0;
  std::uint32_t right = 0;
  std::uint32_t bottom = 0;
  std::uint32_t left = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// RGB (alpha ignored) -> how often it was met and in which order it first appeared.
struct ColorHistogram {
  struct Entry {
    std::uint32_t count = 0;
    std::uint32_t first_seen = 0;
  };
  std::unordered_map<std::uint32_t, Entry> entries;  // key: R << 16 | G << 8 | B
};

// The pixel with straight alpha; none outside the image. Straight and
// premultiplied views of the same picture read alike.
std::optional<std::array<std::uint8_t, 4>> pixel_rgba(const ImageView& view, std::int64_t x, std::int64_t y);

// Adds the visible (alpha above 0) pixels of the rectangle, row by row.
void count_strip_colors(const ImageView& view, std::int64_t x0, std::int64_t y0, std::int64_t width,
                        std::int64_t height, ColorHistogram& histogram);

// "#rrggbb" of the most frequent colour, the first seen among equal counts.
std::optional<std::string> most_frequent_color(const ColorHistogram& histogram);

std::optional<EdgeInsets> detect_edge_color(const ImageView& view);

}  // namespace marvokel::color_detection
