#pragma once

#include <cstdint>
#include <span>

#include "daemon/scroll/RgbaView.h"

namespace marvokel::daemon::scroll {

// Channel sum of two equally long RGBA8 byte ranges (a multiple of 4 bytes):
// the sum of |ΔR| + |ΔG| + |ΔB| over their pixels; alpha is not compared.
std::int64_t stripDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Raw score of the last b.height rows of `a` against `b`: their channel sum
// divided by the number of pixels of `b` (0 to 765). Positive infinity when
// `b` is empty, and when the two cannot be compared (different widths, or
// `a` shorter than `b`).
double compareStrips(const RgbaView& a, const RgbaView& b);

// Byte-for-byte equality of two pixel ranges of the same size, alpha included.
bool sameRow(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
bool sameStrip(const RgbaView& a, const RgbaView& b);

}  // namespace marvokel::daemon::scroll
