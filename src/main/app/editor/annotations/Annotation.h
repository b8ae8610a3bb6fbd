#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One drawn object of a screenshot document or a video drawing. A document is
// an ordered list of these: the first is drawn first, the last lies on top.
// Coordinates are document pixels; colours are kept as their CSS texts.
namespace marvokel::editor {

// An arrow's bend or a text's background padding.
struct Offset {
  double x = 0;
  double y = 0;
  bool operator==(const Offset&) const = default;
};

struct AnnotationPoint {
  double x = 0;
  double y = 0;
  bool operator==(const AnnotationPoint&) const = default;
};

// Minimum and maximum corners; stroke widths are never added.
struct AnnotationBounds {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;
  bool operator==(const AnnotationBounds&) const = default;
};

// The measured box of a text annotation, background padding included.
struct TextBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double center_x = 0;
  double center_y = 0;
  double rotation = 0;  // degrees
  bool operator==(const TextBox&) const = default;
};

// What a font gives for one line of text: the sum of the advances and
// ascent + descent, both at the size asked for.
struct MeasuredText {
  double width = 0;
  double height = 0;
};

// Measures text with the regular font of a family id; none when no font is
// found or the font has no horizontal line metrics.
using TextMeasure =
    std::function<std::optional<MeasuredText>(std::string_view text, std::string_view family, float font_size)>;

// Variant order is the tag order of the JSON form.
enum class AnnotationKind { Pen, Highlight, Rectangle, Circle, Line, Arrow, Text, Number, Redact };

struct Annotation {
  struct Pen {
    std::string id{};
    std::vector<double> points{};  // x0, y0, x1, y1, ...; a trailing odd number forms no point
    std::string stroke{};
    double stroke_width = 0;
    bool operator==(const Pen&) const = default;
  };
  struct Highlight {
    std::string id{};
    std::vector<double> points{};
    std::string fill{};
    double opacity = 0;
    double stroke_width = 0;
    bool operator==(const Highlight&) const = default;
  };
  struct Rectangle {
    std::string id{};
    double x = 0;  // where the drag started; width and height may be negative
    double y = 0;
    double width = 0;
    double height = 0;
    std::string stroke{};
    double stroke_width = 0;
    std::optional<std::string> fill{};
    bool operator==(const Rectangle&) const = default;
  };
  struct Circle {
    std::string id{};
    double x = 0;  // centre
    double y = 0;
    double radius = 0;
    std::string stroke{};
    double stroke_width = 0;
    std::optional<std::string> fill{};
    bool operator==(const Circle&) const = default;
  };
  struct Line {
    std::string id{};
    std::array<double, 4> points{};  // x1, y1, x2, y2
    std::string stroke{};
    double stroke_width = 0;
    bool operator==(const Line&) const = default;
  };
  struct Arrow {
    std::string id{};
    std::array<double, 4> points{};  // tail x, y, then tip x, y
    std::string stroke{};
    double stroke_width = 0;
    std::optional<std::string> arrow_style{};  // absent means "standard"
    std::optional<Offset> bend_offset{};       // from the midpoint of the two points
    bool operator==(const Arrow&) const = default;
  };
  struct Text {
    std::string id{};
    double x = 0;  // top-left corner of the text itself
    double y = 0;
    std::string text{};
    double font_size = 0;
    std::string fill{};
    std::optional<std::string> font_family{};  // absent means "sans"
    std::optional<std::string> background_color{};
    std::optional<double> background_opacity{};  // stored, not drawn
    std::optional<Offset> background_padding{};
    std::optional<double> background_radius{};
    std::optional<double> rotation{};  // degrees, about the centre of the box
    bool operator==(const Text&) const = default;
  };
  struct Number {
    std::string id{};
    double x = 0;  // badge centre
    double y = 0;
    double value = 0;
    std::string display_value{};
    std::string fill{};
    std::string size{};  // "small", "medium" or "large"
    bool operator==(const Number&) const = default;
  };
  struct Redact {
    std::string id{};
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::string style{};  // "blackout", "blur" or "pixelate"
    double intensity = 0;
    bool operator==(const Redact&) const = default;
  };

  using Data = std::variant<Pen, Highlight, Rectangle, Circle, Line, Arrow, Text, Number, Redact>;
  Data data;

  Annotation() = default;
  template <typename K>
    requires std::is_constructible_v<Data, K&&>
  Annotation(K&& kind) : data(std::forward<K>(kind)) {}

  AnnotationKind kind() const { return AnnotationKind(data.index()); }
  const std::string& id() const;
  std::string& id();

  template <typename K>
  K* get_if() {
    return std::get_if<K>(&data);
  }
  template <typename K>
  const K* get_if() const {
    return std::get_if<K>(&data);
  }

  // Moves the annotation in place. An arrow's bend is relative to its
  // midpoint and stays; a stroke's trailing odd number moves by dx.
  void translate(double dx, double dy);
  // The reference point: x, y; the first point of lines, arrows and strokes.
  AnnotationPoint origin() const;
  // Text is measured with the default measure (see default_text_measure).
  AnnotationBounds bounds() const;
  AnnotationBounds bounds(const TextMeasure& measure) const;
  // None for every kind but text.
  std::optional<TextBox> text_size() const;
  std::optional<TextBox> text_size(const TextMeasure& measure) const;

  bool operator==(const Annotation&) const = default;
};

using AnnotationList = std::vector<Annotation>;

// The tag of a kind in the JSON form ("pen", "highlight", ...).
std::string_view kind_tag(AnnotationKind kind);

}  // namespace marvokel::editor

namespace marvokel::window {
// The annotation's id text.
const std::string& annotation_id(const editor::Annotation& annotation);
}  // namespace marvokel::window

namespace marvokel::annotations {

// The badge radius of a number size: "small" 14, "large" 24, anything else 18.
double number_badge_size(std::string_view size);

// The measure text annotations use when none is passed: the editor's font
// registry.
const editor::TextMeasure& default_text_measure();

}  // namespace marvokel::annotations
