#include "app/editor/canvas/AnnotationOutline.h"

#include <cmath>

namespace marvokel::window {

namespace {

using editor::Annotation;
using editor::SelectionHandle;

constexpr double kDiagonal = 0.7071067811865476;

std::vector<SelectionHandle> corners(double x, double y, double w, double h) {
  const double left = w < 0 ? x + w : x, top = h < 0 ? y + h : y;
  const double right = left + std::abs(w), bottom = top + std::abs(h);
  return {{left, top, 0}, {right, top, 1}, {left, bottom, 2}, {right, bottom, 3}};
}

}  // namespace

std::vector<SelectionHandle> annotation_outline(const Annotation& annotation) {
  if (const auto* r = annotation.get_if<Annotation::Rectangle>()) return corners(r->x, r->y, r->width, r->height);
  if (const auto* r = annotation.get_if<Annotation::Redact>()) return corners(r->x, r->y, r->width, r->height);
  if (const auto* c = annotation.get_if<Annotation::Circle>()) {
    const double d = c->radius * kDiagonal;
    return {{c->x - d, c->y - d, 0}, {c->x + d, c->y - d, 1}, {c->x - d, c->y + d, 2}, {c->x + d, c->y + d, 3}};
  }
  if (const auto* l = annotation.get_if<Annotation::Line>()) {
    return {{l->points[0], l->points[1], 4}, {l->points[2], l->points[3], 5}};
  }
  if (const auto* a = annotation.get_if<Annotation::Arrow>()) {
    const editor::Offset bend = a->bend_offset.value_or(editor::Offset{});
    return {{a->points[0], a->points[1], 4},
            {a->points[2], a->points[3], 5},
            {(a->points[0] + a->points[2]) / 2 + bend.x, (a->points[1] + a->points[3]) / 2 + bend.y, 6}};
  }
  if (annotation.kind() == editor::AnnotationKind::Text) {
    const auto box = annotation.text_size();
    if (!box) return {};
    const double angle = box->rotation * M_PI / 180;
    const auto turn = [&](double x, double y) {
      const double dx = x - box->center_x, dy = y - box->center_y;
      return std::pair{box->center_x + dx * std::cos(angle) - dy * std::sin(angle),
                       box->center_y + dx * std::sin(angle) + dy * std::cos(angle)};
    };
    const auto [cx, cy] = turn(box->left + box->width, box->top + box->height);
    const auto [rx, ry] = turn(box->left + box->width / 2, box->top - kRotationHandleDistance);
    return {{cx, cy, 3}, {rx, ry, 7}};
  }
  return {};
}

}  // namespace marvokel::window
