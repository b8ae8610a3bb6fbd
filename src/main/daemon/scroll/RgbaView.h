#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace marvokel::daemon::scroll {

// A read-only window onto 8-bit RGBA pixels (4 bytes a pixel, rows top down),
// `stride` bytes from one row to the next. Cutting rows or a rectangle out of
// a view never copies pixels. The owner of the bytes must outlive the view.
struct RgbaView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;

  bool empty() const { return width <= 0 || height <= 0; }

  std::span<const std::uint8_t> row(int r) const {
    return {data + static_cast<std::ptrdiff_t>(r) * stride, static_cast<std::size_t>(width) * 4};
  }

  // Rows [first, first + count); the caller keeps them inside the view.
  RgbaView rows(int first, int count) const {
    return {data + static_cast<std::ptrdiff_t>(first) * stride, width, count, stride};
  }

  // The rectangle (x, y, w, h) in top-left pixel coordinates, inside the view.
  RgbaView rect(int x, int y, int w, int h) const {
    return {data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, w, h,
            stride};
  }
};

}  // namespace marvokel::daemon::scroll
