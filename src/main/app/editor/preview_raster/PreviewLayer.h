#pragma once

#include <QRectF>

#include "app/editor/image_tiles/UiImage.h"

namespace marvokel::preview_raster {

// A screen image and its rectangle in document units (image pixels of the
// screenshot). Painted at (origin + x * zoom, origin + y * zoom) with size
// (width * zoom, height * zoom).
struct PreviewLayer {
  ui_image::SharedUiImage image;
  double x = 0, y = 0, width = 0, height = 0;

  QRectF rect() const { return QRectF(x, y, width, height); }
};

}  // namespace marvokel::preview_raster
