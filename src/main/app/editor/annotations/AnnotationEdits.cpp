#include "app/editor/annotations/AnnotationEdits.h"

#include <algorithm>
#include <cmath>

namespace marvokel::annotations {

using editor::Annotation;
using editor::StyleKind;

namespace {

constexpr const char* kTextBackgroundColor = "rgba(0, 0, 0, 0.75)";
constexpr editor::Offset kTextBackgroundPadding{8, 4};
constexpr double kTextBackgroundRadius = 4;
constexpr double kStraightStepLength = 5;

template <typename K, typename... Ks>
constexpr bool is_one_of = (std::is_same_v<K, Ks> || ...);

bool apply_text(Annotation& annotation, StyleKind kind, const std::string& value) {
  return std::visit(
      [&](auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        using A = Annotation;
        switch (kind) {
          case StyleKind::Color:
            if constexpr (is_one_of<K, A::Pen, A::Line, A::Arrow>) {
              k.stroke = value;
              return true;
            } else if constexpr (is_one_of<K, A::Rectangle, A::Circle>) {
              k.stroke = value;
              if (k.fill) k.fill = value;
              return true;
            } else if constexpr (is_one_of<K, A::Highlight, A::Number, A::Text>) {
              k.fill = value;
              return true;
            }
            return false;
          case StyleKind::ArrowStyle:
            if constexpr (std::is_same_v<K, A::Arrow>) {
              k.arrow_style = value;
              return true;
            }
            return false;
          case StyleKind::HighlightColor:
            if constexpr (is_one_of<K, A::Highlight, A::Number, A::Text>) {
              k.fill = value;
              return true;
            } else if constexpr (is_one_of<K, A::Rectangle, A::Circle>) {
              if (!k.fill) return false;
              k.fill = value;
              return true;
            }
            return false;
          case StyleKind::NumberSize:
            if constexpr (std::is_same_v<K, A::Number>) {
              k.size = value;
              return true;
            }
            return false;
          case StyleKind::TextFontFamily:
            if constexpr (std::is_same_v<K, A::Text>) {
              k.font_family = value;
              return true;
            }
            return false;
          case StyleKind::RedactStyle:
            if constexpr (std::is_same_v<K, A::Redact>) {
              k.style = value;
              return true;
            }
            return false;
          case StyleKind::ShapeFillMode:
            if constexpr (is_one_of<K, A::Rectangle, A::Circle>) {
              if (value == "filled") k.fill = k.stroke;
              else k.fill.reset();
              return true;
            }
            return false;
          default: return false;
        }
      },
      annotation.data);
}

bool apply_number(Annotation& annotation, StyleKind kind, double value) {
  return std::visit(
      [&](auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        using A = Annotation;
        switch (kind) {
          case StyleKind::StrokeWidth:
            if constexpr (is_one_of<K, A::Pen, A::Highlight, A::Rectangle, A::Circle, A::Line, A::Arrow>) {
              k.stroke_width = value;
              return true;
            }
            return false;
          case StyleKind::TextFontSize:
            if constexpr (std::is_same_v<K, A::Text>) {
              k.font_size = value;
              return true;
            }
            return false;
          case StyleKind::RedactIntensity:
            if constexpr (std::is_same_v<K, A::Redact>) {
              k.intensity = value;
              return true;
            }
            return false;
          default: return false;
        }
      },
      annotation.data);
}

bool apply_text_background(Annotation& annotation, bool on) {
  auto* text = annotation.get_if<Annotation::Text>();
  if (!text) return false;
  if (on) {
    text->background_color = kTextBackgroundColor;
    text->background_padding = kTextBackgroundPadding;
    text->background_radius = kTextBackgroundRadius;
  } else {
    text->background_color.reset();
    text->background_padding.reset();
    text->background_radius.reset();
  }
  return true;
}

template <typename K>
void straighten_points(K& stroke, float target_x, float target_y) {
  if (stroke.points.size() < 2) return;
  const double sx = stroke.points[0], sy = stroke.points[1];
  const double tx = target_x, ty = target_y;
  const bool horizontal = std::abs(tx - sx) > std::abs(ty - sy);
  const double ex = horizontal ? tx : sx;
  const double ey = horizontal ? sy : ty;
  const double length = std::sqrt((ex - sx) * (ex - sx) + (ey - sy) * (ey - sy));
  const std::size_t steps = std::max<std::size_t>(std::size_t(std::floor(length / kStraightStepLength)), 2);
  std::vector<double> points;
  points.reserve(2 * (steps + 1));
  points.push_back(sx);
  points.push_back(sy);
  for (std::size_t i = 1; i <= steps; ++i) {
    const double t = double(i) / double(steps);
    points.push_back(sx + (ex - sx) * t);
    points.push_back(sy + (ey - sy) * t);
  }
  stroke.points = std::move(points);
}

}  // namespace

bool apply_style(Annotation& annotation, const editor::StyleChange& change) {
  if (const std::string* text = change.text_value()) return apply_text(annotation, change.kind, *text);
  if (auto number = change.number_value()) return apply_number(annotation, change.kind, *number);
  if (auto flag = change.flag_value(); flag && change.kind == StyleKind::TextBackground)
    return apply_text_background(annotation, *flag);
  return false;
}

void straighten_stroke(Annotation& annotation, float target_x, float target_y) {
  if (auto* pen = annotation.get_if<Annotation::Pen>()) straighten_points(*pen, target_x, target_y);
  else if (auto* highlight = annotation.get_if<Annotation::Highlight>())
    straighten_points(*highlight, target_x, target_y);
}

}  // namespace marvokel::annotations
