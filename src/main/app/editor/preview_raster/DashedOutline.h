#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <functional>

class QPainter;

namespace marvokel::preview_raster {

// Dashes 4 long with gaps of 3, walked clockwise from the top-left corner
// along the rectangle inset by half a pixel.
QPainterPath dashed_outline_path(QRectF bounds);

// The paint callback of a dashed outline in `color`, stroked 1 pixel wide
// over the bounds it is given.
std::function<void(QPainter&, QRectF)> dashed_outline_painter(QColor color);

}  // namespace marvokel::preview_raster
