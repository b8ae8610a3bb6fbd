#include <gtest/gtest.h>

#include <cmath>

#include "app/editor/annotations/AnnotationEdits.h"

namespace marvokel::annotations {
namespace {

using editor::Annotation;
using editor::AnnotationBounds;
using editor::MeasuredText;
using editor::Offset;
using editor::StyleChange;
using editor::StyleKind;
using editor::TextMeasure;

const TextMeasure kNoFont = [](std::string_view, std::string_view, float) { return std::optional<MeasuredText>(); };

Annotation text_at(double x, double y, std::string text, double size) {
  return Annotation::Text{"t", x, y, std::move(text), size, "#fff"};
}

TEST(AnnotationGeometry, TranslateMovesEachKindsPositionFields) {
  Annotation pen = Annotation::Pen{"p", {1, 2, 3, 4}, "#000", 2};
  pen.translate(10, 20);
  EXPECT_EQ(pen.get_if<Annotation::Pen>()->points, (std::vector<double>{11, 22, 13, 24}));

  Annotation odd = Annotation::Highlight{"h", {1, 2, 3}, "#ff0", 0.4, 8};
  odd.translate(10, 20);
  EXPECT_EQ(odd.get_if<Annotation::Highlight>()->points, (std::vector<double>{11, 22, 13}));

  Annotation arrow = Annotation::Arrow{"a", {0, 0, 100, 0}, "#f00", 3, "curved", Offset{0, 20}};
  arrow.translate(5, -5);
  EXPECT_EQ(arrow.get_if<Annotation::Arrow>()->points, (std::array<double, 4>{5, -5, 105, -5}));
  EXPECT_EQ(arrow.get_if<Annotation::Arrow>()->bend_offset, (Offset{0, 20}));

  Annotation badge = Annotation::Number{"n", 1, 2, 1, "1", "#f00", "small"};
  badge.translate(-1, -2);
  EXPECT_EQ(badge.origin(), (editor::AnnotationPoint{0, 0}));
}

TEST(AnnotationGeometry, Origin) {
  EXPECT_EQ((Annotation(Annotation::Pen{"p", {}, "#000", 2}).origin()), (editor::AnnotationPoint{0, 0}));
  EXPECT_EQ((Annotation(Annotation::Pen{"p", {7}, "#000", 2}).origin()), (editor::AnnotationPoint{7, 0}));
  EXPECT_EQ((Annotation(Annotation::Pen{"p", {7, 8, 9, 9}, "#000", 2}).origin()), (editor::AnnotationPoint{7, 8}));
  EXPECT_EQ((Annotation(Annotation::Line{"l", {3, 4, 0, 0}, "#000", 2}).origin()), (editor::AnnotationPoint{3, 4}));
}

TEST(AnnotationGeometry, BoundsByKind) {
  const double nan = std::nan("");
  const std::vector<std::pair<Annotation, AnnotationBounds>> cases = {
      {Annotation::Rectangle{"r", 100, 100, -40, 30, "#000", 2}, {60, 100, 100, 130}},
      {Annotation::Redact{"x", 10, 10, 5, -5, "blur", 5}, {10, 5, 15, 10}},
      {Annotation::Circle{"c", 50, 50, 10, "#000", 2}, {40, 40, 60, 60}},
      {Annotation::Line{"l", {10, 0, 0, 20}, "#000", 2}, {0, 0, 10, 20}},
      {Annotation::Arrow{"a", {0, 0, 100, 0}, "#000", 2, "curved", Offset{0, 50}}, {0, 0, 100, 0}},
      {Annotation::Pen{"p", {5, 6, -1, 9, 3}, "#000", 2}, {-1, 6, 5, 9}},
      {Annotation::Pen{"p", {5}, "#000", 2}, {0, 0, 0, 0}},
      {Annotation::Highlight{"h", {nan, 1, 2, nan, 4, 5}, "#ff0", 0.4, 8}, {2, 1, 4, 5}},
      {Annotation::Number{"n", 50, 50, 1, "1", "#f00", "large"}, {26, 26, 74, 74}},
      {Annotation::Number{"n", 50, 50, 1, "1", "#f00", "medium"}, {32, 32, 68, 68}},
      {Annotation::Number{"n", 50, 50, 1, "1", "#f00", "huge"}, {32, 32, 68, 68}},
      {Annotation::Number{"n", 50, 50, 1, "1", "#f00", "small"}, {36, 36, 64, 64}},
  };
  for (const auto& [annotation, bounds] : cases)
    EXPECT_EQ(annotation.bounds(kNoFont), bounds) << editor::kind_tag(annotation.kind());
}

TEST(AnnotationGeometry, TextBoxWithoutAFontUsesFixedProportionsAndThePadding) {
  // Five characters at size 20: 60 x 20.
  auto plain = text_at(10, 20, "Hello", 20).text_size(kNoFont);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (editor::TextBox{10, 20, 60, 20, 40, 30, 0}));

  // A background without padding uses (8, 4); padding without a background is ignored.
  Annotation framed = text_at(10, 20, "Hello", 20);
  framed.get_if<Annotation::Text>()->background_color = "#000";
  EXPECT_EQ(framed.text_size(kNoFont)->left, 2);
  EXPECT_EQ(framed.text_size(kNoFont)->top, 16);
  EXPECT_EQ(framed.text_size(kNoFont)->width, 76);
  Annotation padded_only = text_at(10, 20, "Hello", 20);
  padded_only.get_if<Annotation::Text>()->background_padding = Offset{30, 30};
  EXPECT_EQ(padded_only.text_size(kNoFont)->left, 10);

  // Characters, not bytes.
  EXPECT_EQ(text_at(0, 0, "\xC3\xA9t\xC3\xA9", 10).text_size(kNoFont)->width, 18);
  EXPECT_FALSE(Annotation(Annotation::Circle{"c", 0, 0, 1, "#000", 1}).text_size(kNoFont));
}

TEST(AnnotationGeometry, TextBoxUsesTheMeasureWithTheFamilyAndSize) {
  std::string seen_family;
  float seen_size = 0;
  const TextMeasure measure = [&](std::string_view, std::string_view family, float size) {
    seen_family = family;
    seen_size = size;
    return std::optional(MeasuredText{33, 11});
  };
  Annotation text = text_at(0, 0, "abc", 14);
  EXPECT_EQ(text.text_size(measure)->width, 33);
  EXPECT_EQ(seen_family, "sans");
  EXPECT_EQ(seen_size, 14.0f);
  text.get_if<Annotation::Text>()->font_family = "mono";
  EXPECT_EQ(text.text_size(measure)->height, 11);
  EXPECT_EQ(seen_family, "mono");
}

TEST(AnnotationGeometry, RotatedTextBoundsSwapExtentsAboutTheCentre) {
  Annotation text = text_at(0, 0, "Hello", 20);  // 60 x 20, centre (30, 10)
  text.get_if<Annotation::Text>()->rotation = 90;
  const AnnotationBounds b = text.bounds(kNoFont);
  EXPECT_NEAR(b.max_x - b.min_x, 20, 1e-9);
  EXPECT_NEAR(b.max_y - b.min_y, 60, 1e-9);
  EXPECT_NEAR((b.min_x + b.max_x) / 2, 30, 1e-9);
  EXPECT_NEAR((b.min_y + b.max_y) / 2, 10, 1e-9);
}

struct StyleCase {
  const char* name;
  Annotation before;
  StyleChange change;
  bool applies;
  Annotation after;
};

TEST(ApplyStyle, Table) {
  using A = Annotation;
  const A rect{A::Rectangle{"r", 0, 0, 5, 5, "#000", 2}};
  const A filled_rect{A::Rectangle{"r", 0, 0, 5, 5, "#000", 2, "#000"}};
  const A filled_circle{A::Circle{"c", 0, 0, 5, "#000", 2, "#111"}};
  const A circle{A::Circle{"c", 0, 0, 5, "#000", 2}};
  const A redact{A::Redact{"x", 0, 0, 5, 5, "blur", 5}};
  const A pen{A::Pen{"p", {1, 2}, "#000", 2}};
  const A highlight{A::Highlight{"h", {1, 2}, "#ff0", 0.4, 8}};
  const A number{A::Number{"n", 0, 0, 1, "1", "#f00", "small"}};
  const A arrow{A::Arrow{"a", {0, 0, 1, 1}, "#000", 2}};
  const A text{A::Text{"t", 0, 0, "hi", 20, "#fff"}};
  A bg_text = text;
  bg_text.get_if<A::Text>()->background_color = "rgba(0, 0, 0, 0.75)";
  bg_text.get_if<A::Text>()->background_padding = Offset{8, 4};
  bg_text.get_if<A::Text>()->background_radius = 4;
  A custom_bg_text = text;
  custom_bg_text.get_if<A::Text>()->background_color = "#123";
  custom_bg_text.get_if<A::Text>()->background_padding = Offset{1, 1};
  custom_bg_text.get_if<A::Text>()->background_opacity = 0.3;
  A custom_bg_off = text;
  custom_bg_off.get_if<A::Text>()->background_opacity = 0.3;
  A custom_bg_on = bg_text;
  custom_bg_on.get_if<A::Text>()->background_opacity = 0.3;

  const auto text_change = [](StyleKind k, const char* v) { return StyleChange::text(k, v); };
  const auto number_change = [](StyleKind k, double v) { return StyleChange::number(k, v); };

  const std::vector<StyleCase> cases = {
      {"color on unfilled rect", rect, text_change(StyleKind::Color, "#0f0"), true,
       A::Rectangle{"r", 0, 0, 5, 5, "#0f0", 2}},
      {"color on filled rect", filled_rect, text_change(StyleKind::Color, "#0f0"), true,
       A::Rectangle{"r", 0, 0, 5, 5, "#0f0", 2, "#0f0"}},
      {"color on redaction", redact, text_change(StyleKind::Color, "#0f0"), false, redact},
      {"color on pen", pen, text_change(StyleKind::Color, "#0f0"), true, A::Pen{"p", {1, 2}, "#0f0", 2}},
      {"color on highlight", highlight, text_change(StyleKind::Color, "#0f0"), true,
       A::Highlight{"h", {1, 2}, "#0f0", 0.4, 8}},
      {"color on text", text, text_change(StyleKind::Color, "#0f0"), true, A::Text{"t", 0, 0, "hi", 20, "#0f0"}},
      {"stroke width on arrow", arrow, number_change(StyleKind::StrokeWidth, 9), true,
       A::Arrow{"a", {0, 0, 1, 1}, "#000", 9}},
      {"stroke width on text", text, number_change(StyleKind::StrokeWidth, 9), false, text},
      {"arrow style", arrow, text_change(StyleKind::ArrowStyle, "double"), true,
       A::Arrow{"a", {0, 0, 1, 1}, "#000", 2, "double"}},
      {"arrow style on line", A::Line{"l", {0, 0, 1, 1}, "#000", 2}, text_change(StyleKind::ArrowStyle, "double"),
       false, A::Line{"l", {0, 0, 1, 1}, "#000", 2}},
      {"highlight color on number", number, text_change(StyleKind::HighlightColor, "#0f0"), true,
       A::Number{"n", 0, 0, 1, "1", "#0f0", "small"}},
      {"highlight color on unfilled circle", circle, text_change(StyleKind::HighlightColor, "#0f0"), false, circle},
      {"highlight color on filled circle", filled_circle, text_change(StyleKind::HighlightColor, "#0f0"), true,
       A::Circle{"c", 0, 0, 5, "#000", 2, "#0f0"}},
      {"highlight color on pen", pen, text_change(StyleKind::HighlightColor, "#0f0"), false, pen},
      {"number size", number, text_change(StyleKind::NumberSize, "large"), true,
       A::Number{"n", 0, 0, 1, "1", "#f00", "large"}},
      {"text background on", custom_bg_text, StyleChange::flag(StyleKind::TextBackground, true), true, custom_bg_on},
      {"text background off", custom_bg_text, StyleChange::flag(StyleKind::TextBackground, false), true,
       custom_bg_off},
      {"text background on a number", number, StyleChange::flag(StyleKind::TextBackground, true), false, number},
      {"text font size", text, number_change(StyleKind::TextFontSize, 48), true, A::Text{"t", 0, 0, "hi", 48, "#fff"}},
      {"text font family", text, text_change(StyleKind::TextFontFamily, "serif"), true,
       A::Text{"t", 0, 0, "hi", 20, "#fff", "serif"}},
      {"redact style", redact, text_change(StyleKind::RedactStyle, "blackout"), true,
       A::Redact{"x", 0, 0, 5, 5, "blackout", 5}},
      {"redact intensity kept as given", redact, number_change(StyleKind::RedactIntensity, 42), true,
       A::Redact{"x", 0, 0, 5, 5, "blur", 42}},
      {"fill mode filled", circle, text_change(StyleKind::ShapeFillMode, "filled"), true,
       A::Circle{"c", 0, 0, 5, "#000", 2, "#000"}},
      {"fill mode outline", filled_circle, text_change(StyleKind::ShapeFillMode, "outline"), true, circle},
      {"fill mode on a pen", pen, text_change(StyleKind::ShapeFillMode, "filled"), false, pen},
      {"highlight opacity is a default only", highlight, number_change(StyleKind::HighlightOpacity, 0.9), false,
       highlight},
      {"number style is a default only", number, text_change(StyleKind::NumberStyle, "roman"), false, number},
      {"wallpaper option", rect, number_change(StyleKind::Padding, 40), false, rect},
  };
  for (const StyleCase& c : cases) {
    Annotation annotation = c.before;
    EXPECT_EQ(apply_style(annotation, c.change), c.applies) << c.name;
    EXPECT_EQ(annotation, c.after) << c.name;
  }
}

TEST(StraightenStroke, RunsAlongTheLongerAxisInFivePixelSteps) {
  Annotation pen = Annotation::Pen{"p", {0, 0, 3, 1, 7, 2}, "#000", 2};
  straighten_stroke(pen, 12, 3);
  EXPECT_EQ(pen.get_if<Annotation::Pen>()->points, (std::vector<double>{0, 0, 6, 0, 12, 0}));

  Annotation diagonal = Annotation::Highlight{"h", {0, 0}, "#ff0", 0.4, 8};
  straighten_stroke(diagonal, 100, 100);  // a tie runs vertically
  const auto& points = diagonal.get_if<Annotation::Highlight>()->points;
  ASSERT_EQ(points.size(), 42u);  // n = 20
  EXPECT_EQ(points[2], 0);
  EXPECT_EQ(points[3], 5);
  EXPECT_EQ(points[40], 0);
  EXPECT_EQ(points[41], 100);

  Annotation single = Annotation::Pen{"p", {4}, "#000", 2};
  straighten_stroke(single, 50, 50);
  EXPECT_EQ(single.get_if<Annotation::Pen>()->points, (std::vector<double>{4}));
  Annotation line = Annotation::Line{"l", {0, 0, 1, 1}, "#000", 2};
  straighten_stroke(line, 50, 50);
  EXPECT_EQ(line.get_if<Annotation::Line>()->points, (std::array<double, 4>{0, 0, 1, 1}));
}

}  // namespace
}  // namespace marvokel::annotations
