#pragma once

#include <QColor>
#include <QRectF>
#include <vector>

class QPainter;

namespace marvokel::editor {

// One CSS-style box shadow: colour, offset, blur and spread in window points.
struct BoxShadow {
  QColor color;
  double offset_x = 0, offset_y = 0, blur = 0, spread = 0;
};

// The medium drop shadow of the image box and the stage box.
std::vector<BoxShadow> medium_shadow();

// Paints the shadows of a rounded box (outside and beneath it) in order.
void paint_box_shadows(QPainter& painter, QRectF box, double radius, const std::vector<BoxShadow>& shadows);

}  // namespace marvokel::editor
