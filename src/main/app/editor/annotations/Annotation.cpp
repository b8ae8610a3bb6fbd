#include "app/editor/annotations/Annotation.h"

#include <algorithm>
#include <cmath>
#include <string>


namespace marvokel::editor {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kFallbackCharWidth = 0.6;
constexpr Offset kDefaultTextPadding{8, 4};

// Unicode scalar values in UTF-8 text: every byte that does not continue a sequence.
std::size_t char_count(std::string_view text) {
  return std::size_t(std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void translate_points(std::vector<double>& points, double dx, double dy) {
  for (std::size_t i = 0; i < points.size(); ++i) points[i] += (i % 2 == 0) ? dx : dy;
}

AnnotationPoint first_point(const std::vector<double>& points) {
  if (points.empty()) return {0, 0};
  if (points.size() == 1) return {points[0], 0};
  return {points[0], points[1]};
}

// NaN never replaces a running minimum or maximum (fmin and fmax skip it).
AnnotationBounds point_bounds(const std::vector<double>& points) {
  const std::size_t pairs = points.size() / 2;
  if (pairs == 0) return {};
  AnnotationBounds b{points[0], points[1], points[0], points[1]};
  for (std::size_t i = 1; i < pairs; ++i) {
    const double x = points[2 * i], y = points[2 * i + 1];
    b.min_x = std::fmin(b.min_x, x);
    b.max_x = std::fmax(b.max_x, x);
    b.min_y = std::fmin(b.min_y, y);
    b.max_y = std::fmax(b.max_y, y);
  }
  return b;
}

AnnotationBounds rect_bounds(double x, double y, double width, double height) {
  const double left = width < 0 ? x + width : x;
  const double top = height < 0 ? y + height : y;
  return {left, top, left + std::abs(width), top + std::abs(height)};
}

AnnotationBounds segment_bounds(const std::array<double, 4>& p) {
  return {std::min(p[0], p[2]), std::min(p[1], p[3]), std::max(p[0], p[2]), std::max(p[1], p[3])};
}

}  // namespace

const std::string& Annotation::id() const {
  return std::visit([](const auto& k) -> const std::string& { return k.id; }, data);
}

std::string& Annotation::id() {
  return std::visit([](auto& k) -> std::string& { return k.id; }, data);
}

void Annotation::translate(double dx, double dy) {
  std::visit(
      [&](auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Pen> || std::is_same_v<K, Highlight>) {
          translate_points(k.points, dx, dy);
        } else if constexpr (std::is_same_v<K, Line> || std::is_same_v<K, Arrow>) {
          k.points[0] += dx;
          k.points[1] += dy;
          k.points[2] += dx;
          k.points[3] += dy;
        } else {
          k.x += dx;
          k.y += dy;
        }
      },
      data);
}

AnnotationPoint Annotation::origin() const {
  return std::visit(
      [](const auto& k) -> AnnotationPoint {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Pen> || std::is_same_v<K, Highlight>) return first_point(k.points);
        else if constexpr (std::is_same_v<K, Line> || std::is_same_v<K, Arrow>) return {k.points[0], k.points[1]};
        else return {k.x, k.y};
      },
      data);
}

AnnotationBounds Annotation::bounds() const { return bounds(annotations::default_text_measure()); }

AnnotationBounds Annotation::bounds(const TextMeasure& measure) const {
  return std::visit(
      [&](const auto& k) -> AnnotationBounds {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Pen> || std::is_same_v<K, Highlight>) {
          return point_bounds(k.points);
        } else if constexpr (std::is_same_v<K, Rectangle> || std::is_same_v<K, Redact>) {
          return rect_bounds(k.x, k.y, k.width, k.height);
        } else if constexpr (std::is_same_v<K, Circle>) {
          return {k.x - k.radius, k.y - k.radius, k.x + k.radius, k.y + k.radius};
        } else if constexpr (std::is_same_v<K, Line> || std::is_same_v<K, Arrow>) {
          return segment_bounds(k.points);
        } else if constexpr (std::is_same_v<K, Number>) {
          const double r = annotations::number_badge_size(k.size);
          return {k.x - r, k.y - r, k.x + r, k.y + r};
        } else {
          const TextBox box = *text_size(measure);
          if (box.rotation == 0) return {box.left, box.top, box.left + box.width, box.top + box.height};
          const double theta = box.rotation * kDegreesToRadians;
          const double s = std::abs(std::sin(theta)), c = std::abs(std::cos(theta));
          const double hx = (box.height * s + box.width * c) / 2;
          const double hy = (box.height * c + box.width * s) / 2;
          return {box.center_x - hx, box.center_y - hy, box.center_x + hx, box.center_y + hy};
        }
      },
      data);
}

std::optional<TextBox> Annotation::text_size() const { return text_size(annotations::default_text_measure()); }

std::optional<TextBox> Annotation::text_size(const TextMeasure& measure) const {
  const Text* text = get_if<Text>();
  if (!text) return std::nullopt;
  const std::string_view family = text->font_family ? std::string_view(*text->font_family) : "sans";
  const float size = float(text->font_size);
  std::optional<MeasuredText> measured = measure ? measure(text->text, family, size) : std::nullopt;
  if (!measured)
    measured = MeasuredText{text->font_size * double(char_count(text->text)) * kFallbackCharWidth, text->font_size};
  Offset padding{0, 0};
  if (text->background_color) padding = text->background_padding.value_or(kDefaultTextPadding);
  TextBox box;
  box.left = text->x - padding.x;
  box.top = text->y - padding.y;
  box.width = measured->width + 2 * padding.x;
  box.height = measured->height + 2 * padding.y;
  box.center_x = box.left + box.width / 2;
  box.center_y = box.top + box.height / 2;
  box.rotation = text->rotation.value_or(0);
  return box;
}

std::string_view kind_tag(AnnotationKind kind) {
  switch (kind) {
    case AnnotationKind::Pen: return "pen";
    case AnnotationKind::Highlight: return "highlight";
    case AnnotationKind::Rectangle: return "rectangle";
    case AnnotationKind::Circle: return "circle";
    case AnnotationKind::Line: return "line";
    case AnnotationKind::Arrow: return "arrow";
    case AnnotationKind::Text: return "text";
    case AnnotationKind::Number: return "number";
    case AnnotationKind::Redact: return "redact";
  }
  return "pen";
}

}  // namespace marvokel::editor

namespace marvokel::window {
const std::string& annotation_id(const editor::Annotation& annotation) { return annotation.id(); }
}  // namespace marvokel::window

namespace marvokel::annotations {

double number_badge_size(std::string_view size) {
  if (size == "small") return 14;
  if (size == "large") return 24;
  return 18;
}

}  // namespace marvokel::annotations
