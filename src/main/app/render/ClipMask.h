#pragma once

#include <QImage>
#include <QPainterPath>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/render/BlendMode.h"
#include "app/render/Transform.h"

namespace marvokel::canvas {

// 8-bit coverage (255 = fully inside) of exactly the pixmap's size, in a
// Format_Alpha8 image. Shared between a canvas and its saved states and never
// changed once shared.
using ClipMask = std::shared_ptr<const QImage>;

// Rounded a·b / 255 of two coverage bytes.
constexpr std::uint8_t mask_product(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t x = a * b;
  return std::uint8_t((x + ((x + 128) >> 8) + 128) >> 8);
}

// The path filled anti-aliased into a fresh mask; none when it cannot be allocated.
std::optional<QImage> path_mask(QSize size, const QPainterPath& path, FillRule rule, const Transform& transform);

// into := into · other, byte by byte (same sizes).
void intersect_mask(QImage& into, const QImage& other);

// Multiplies every byte of a premultiplied RGBA layer by the mask byte under
// it; the layer's pixel (0, 0) lies on mask pixel `origin`.
void apply_mask(QImage& layer, const QImage& mask, QPoint origin);

}  // namespace marvokel::canvas
