#pragma once

#include <cstdint>

#include "app/render/RasterCanvas.h"

// Film grain over wallpaper backgrounds.
namespace marvokel::gradient {

// Start of the fixed pseudo-random sequence: the same grain on every run.
inline constexpr std::uint64_t kNoiseSeed = 0x9e3779b97f4a7c15ull;

// Adds grain over (0, 0, width, height); noise is the 0-100 setting (amount
// noise / 100 × 0.3). In place when the canvas is plain and the area is the
// whole pixmap, else as an overlay-blended grey layer.
void apply_noise(canvas::RasterCanvas& canvas, float width, float height, float noise);

}  // namespace marvokel::gradient
