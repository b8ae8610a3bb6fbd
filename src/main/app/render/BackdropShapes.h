#pragma once

#include <QImage>
#include <QPainterPath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/render/RasterCanvas.h"

// The cheap pieces of the backdrop around a screenshot: a drop shadow for
// large rounded shapes that stretches a small shadow instead of blurring the
// whole shape, and corner patches that round an opaque image drawn unclipped.
namespace marvokel::canvas {

// Fills the rounded rectangle with its drop shadow. False when nothing could
// be drawn (the caller then sets the canvas shadow and fills the path).
bool draw_shadowed_shape(RasterCanvas& canvas, float x, float y, float w, float h, const CanvasShadow& shadow,
                         const ColorF& fill, float radius);

struct CornerPatch {
  QImage pixmap;  // premultiplied RGBA8
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct PatchBorder {
  float width = 0;
  ColorF color;
};

// For an opaque image drawn unclipped at (x, y + bar, w, h) over an opaque,
// already painted destination: the patches to draw over it afterwards so it
// gets the rounded shape (x, y, w, bar + h, radius) and the optional border.
// None when the shortcut does not apply (a destination pixel in a patch is
// not opaque, or a pixmap cannot be made): the caller then clips as usual.
std::optional<std::vector<CornerPatch>> draw_image_rounded(const QImage& destination,
                                                           std::optional<PatchBorder> border, float x, float y,
                                                           float w, float h, float bar, float radius);

// Strokes the path with the colour text (transparent when it does not parse),
// miter limit 4, butt caps, miter joins, no dash, inside save/restore.
void stroke_path_color(RasterCanvas& canvas, const QPainterPath& path, std::string_view color, float width);

}  // namespace marvokel::canvas
