#pragma once

#include <QImage>
#include <QPainterPath>
#include <optional>

#include "app/render/RasterCanvas.h"
#include "app/video/composition/Background.h"

// How the recorded screen is presented on the canvas: plain, with rounded
// corners and a drop shadow, or inside a drawn device frame.
namespace marvokel::composition {

struct DeviceFrameGeometry {
  double outer_width = 0;
  double outer_height = 0;
  double bezel_x = 0;
  double bezel_y = 0;
  double screen_width = 0;
  double screen_height = 0;
  double screen_radius = 0;
  bool wide = false;  // the wide frame rather than the phone
  bool operator==(const DeviceFrameGeometry&) const = default;
};

// Phone style up to an aspect of 0.55, wide from 0.6, in between wide from
// a width of 1400.
DeviceFrameGeometry device_frame_geometry(double screen_width, double screen_height);

// The screen at (x, y) at its natural size (width × height): its shadow
// alone (the shape filled transparent, so only the shadow shows; `shadow_cache`
// keeps the blurred mask between frames), then the picture clipped to the
// rounded rectangle when radius > 0.
void draw_screen(canvas::RasterCanvas& canvas, const QImage& screen, double x, double y, double width,
                 double height, const std::optional<ShadowParams>& shadow, double radius,
                 canvas::ShadowCache* shadow_cache);

// The screen clipped to the frame's opening: (x, y) is the screen's position
// (frame origin + bezel).
void draw_screen_in_device(canvas::RasterCanvas& canvas, const QImage& screen, double width, double height, double x,
                           double y, double screen_radius);

// The frame body with its buttons, the opening punched out (and the island
// on phones), drawn with the shadow at the frame's top-left corner (x, y).
void draw_device_frame(canvas::RasterCanvas& canvas, const DeviceFrameGeometry& geometry,
                       const std::optional<ShadowParams>& shadow, double x, double y);

// One side button: a rounded rectangle of depth `width` and corner radius
// width / 2 in the frame's button colour.
void fill_device_button(canvas::RasterCanvas& canvas, double x, double y, double width, double height);

}  // namespace marvokel::composition
