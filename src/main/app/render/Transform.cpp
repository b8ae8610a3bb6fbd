#include "app/render/Transform.h"

namespace marvokel::canvas {

Transform Transform::concat(const Transform& o) const {
  Transform r;
  r.sx = sx * o.sx + kx * o.ky;
  r.kx = sx * o.kx + kx * o.sy;
  r.ky = ky * o.sx + sy * o.ky;
  r.sy = ky * o.kx + sy * o.sy;
  r.tx = sx * o.tx + kx * o.ty + tx;
  r.ty = ky * o.tx + sy * o.ty + ty;
  return r;
}

QPointF Transform::map(QPointF p) const {
  const float x = float(p.x());
  const float y = float(p.y());
  return {sx * x + kx * y + tx, ky * x + sy * y + ty};
}

}  // namespace marvokel::canvas
