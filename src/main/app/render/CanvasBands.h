#pragma once

#include <QImage>
#include <cstdint>

#include "app/render/BlendMode.h"
#include "app/render/Transform.h"

// Drawing one image into a large block of pixel rows, split into row bands on
// scoped threads. Bands write disjoint rows; the image and mask are only read,
// so the result is the same bytes as one draw over the whole block.
namespace marvokel::canvas {

struct Paint {
  float opacity = 1;
  BlendMode blend = BlendMode::SourceOver;
  SamplingQuality quality = SamplingQuality::Bilinear;
};

// Bands for a width × height block: 1 below 64 rows or 262,144 pixels, else
// min(height / 32, available cores).
std::size_t parallel_chunks(std::uint32_t width, std::uint32_t height);

// Draws `image` under `transform` into the rows of `pixels` (premultiplied RGBA8,
// width × height, no padding), which start at row `row_offset` of a larger
// picture. `mask`, when given, is coverage in that picture's rows.
void draw_pixmap_bands(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t row_offset,
                       const QImage& image, const Paint& paint, const Transform& transform, const QImage* mask);

// The same over a whole pixmap (Format_RGBA8888_Premultiplied).
void draw_pixmap_full(QImage& target, const QImage& image, const Paint& paint, const Transform& transform,
                      const QImage* mask);

enum class Edges { Antialiased, Aliased };

// Sets the painter up for `paint`; false for a blend mode the painter lacks
// (`blend_layer` computes those). Image draws use aliased edges: the painter's
// anti-aliased image edges depend on how spans are clipped, which would make
// banded draws differ from one draw.
bool setup_painter(QPainter& painter, const Paint& paint, Edges edges);

}  // namespace marvokel::canvas
