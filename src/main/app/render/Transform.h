#pragma once

#include <QPointF>
#include <QTransform>

namespace marvokel::canvas {

// Affine map (x, y) -> (sx·x + kx·y + tx, ky·x + sy·y + ty), in 32-bit floats.
struct Transform {
  float sx = 1, kx = 0, ky = 0, sy = 1, tx = 0, ty = 0;

  static Transform identity() { return {}; }
  static Transform translation(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
  static Transform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }

  // this × other: `other` applies first to drawn coordinates.
  Transform concat(const Transform& other) const;
  // translation(dx, dy) × this: moves the result in device space.
  Transform moved(float dx, float dy) const { return translation(dx, dy).concat(*this); }

  QPointF map(QPointF p) const;
  QTransform to_qt() const { return QTransform(sx, ky, kx, sy, tx, ty); }
  bool is_identity() const { return *this == Transform{}; }

  bool operator==(const Transform&) const = default;
};

}  // namespace marvokel::canvas
