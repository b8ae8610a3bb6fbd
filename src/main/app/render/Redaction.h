#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <optional>

#include "app/render/RasterCanvas.h"

// The pixel work behind redactions: which device pixels a user rectangle
// covers, copying and blurring them, and the two pixelations (the preview's
// shrink-and-enlarge and the export's block means written in place).
namespace marvokel::annotations {

// A device-pixel rectangle and the same rectangle in user units.
struct PixelRegion {
  QRect pixels;
  QRectF user;
};

// Device-pixel bounds x0, y0 (inclusive) to x1, y1 (exclusive).
using RegionBounds = canvas::DeviceRegion;

// The canvas's device_region when set, else the whole canvas.
RegionBounds region_bounds(const canvas::RasterCanvas& canvas);
RegionBounds whole_canvas(const canvas::RasterCanvas& canvas);

// The device pixels of the user rectangle (x, y, w, h) under the canvas's
// scale and translation, limited to `bounds`; none when w or h is not above 0
// or nothing is left.
std::optional<PixelRegion> pixel_region(const canvas::RasterCanvas& canvas, const RegionBounds& bounds, double x,
                                        double y, double w, double h);

// A copy of those canvas pixels (premultiplied RGBA8).
QImage copy_region(const canvas::RasterCanvas& canvas, const QRect& pixels);

// Fills the user rectangle with the colour.
void fill_rect(canvas::RasterCanvas& canvas, const QRectF& rect, const canvas::ColorF& color);

// Draws the pixmap scaled into the user rectangle with nearest sampling,
// the canvas's global alpha and clip, and no shadow.
void draw_pixmap_in_rect(canvas::RasterCanvas& canvas, const QImage& pixmap, double x, double y, double width,
                         double height);

// Blurs what lies under the user rectangle with radius r (user units),
// reading a padding of 2·r around it; with the export flag the region is
// limited to the canvas's device region and the blur is laid over the
// original pixels, so no transparency shows at its edges.
void blur_region(canvas::RasterCanvas& canvas, bool for_export, double x, double y, double width, double height,
                 double radius);

// Shrinks the pixels under the rectangle to blocks of about `block` user
// units and enlarges them back with nearest sampling.
void pixelate_preview(canvas::RasterCanvas& canvas, double x, double y, double width, double height, int block);

// Replaces every block of bw × bh device pixels by its mean colour in place;
// the grid is anchored at the device region's left and top edge.
void pixelate_export(canvas::RasterCanvas& canvas, double x, double y, double width, double height, int block,
                     double drawing_scale);

// The normalised rectangle widened outward to whole image pixels (in the
// canvas's pixel grid) and filled with opaque black.
void blackout_export(canvas::RasterCanvas& canvas, double x, double y, double width, double height);

// Shrinks premultiplied pixels to columns × rows by block means (exact
// fractional coverage when the blocks do not divide evenly).
QImage reduce_pixels(const QImage& source, int columns, int rows);
// Enlarges to width × height taking the small pixel under each pixel centre.
QImage enlarge_nearest(const QImage& small, int width, int height);

}  // namespace marvokel::annotations
