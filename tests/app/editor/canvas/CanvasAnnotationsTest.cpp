#include "app/editor/canvas/AnnotationOutline.h"
#include "app/editor/canvas/CanvasAnnotations.h"

#include <gtest/gtest.h>

namespace marvokel::editor {
namespace {

Annotation rect(std::string id, double x, double y, double w, double h) {
  return Annotation::Rectangle{std::move(id), x, y, w, h, "#ff0000", 4, std::nullopt};
}

TEST(AnnotationOutline, HandlePointsPerKind) {
  struct Case {
    const char* name;
    Annotation annotation;
    std::vector<std::array<double, 3>> expected;  // x, y, kind
  };
  const double d = 10 * 0.7071067811865476;
  const std::vector<Case> cases = {
      {"rectangle dragged up and left", rect("a", 50, 40, -30, -20), {{20, 20, 0}, {50, 20, 1}, {20, 40, 2}, {50, 40, 3}}},
      {"redaction", Annotation::Redact{"r", 0, 0, 10, 5, "blur", 5}, {{0, 0, 0}, {10, 0, 1}, {0, 5, 2}, {10, 5, 3}}},
      {"circle at 45 degrees", Annotation::Circle{"c", 50, 50, 10, "#000", 2, std::nullopt},
       {{50 - d, 50 - d, 0}, {50 + d, 50 - d, 1}, {50 - d, 50 + d, 2}, {50 + d, 50 + d, 3}}},
      {"line", Annotation::Line{"l", {1, 2, 3, 4}, "#000", 2}, {{1, 2, 4}, {3, 4, 5}}},
      {"arrow with a bend", Annotation::Arrow{"ar", {0, 0, 100, 0}, "#000", 2, std::nullopt, Offset{0, 2}},
       {{0, 0, 4}, {100, 0, 5}, {50, 2, 6}}},
      {"straight arrow", Annotation::Arrow{"ar", {0, 0, 100, 50}, "#000", 2, std::nullopt, std::nullopt},
       {{0, 0, 4}, {100, 50, 5}, {50, 25, 6}}},
      {"pen has none", Annotation::Pen{"p", {0, 0, 5, 5}, "#000", 3}, {}},
      {"number has none", Annotation::Number{"n", 5, 5, 1, "1", "#f00", "medium"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto handles = window::annotation_outline(c.annotation);
    ASSERT_EQ(handles.size(), c.expected.size());
    for (std::size_t i = 0; i < handles.size(); ++i) {
      EXPECT_NEAR(handles[i].x, c.expected[i][0], 1e-9);
      EXPECT_NEAR(handles[i].y, c.expected[i][1], 1e-9);
      EXPECT_EQ(handles[i].kind, int(c.expected[i][2]));
    }
  }
}

TEST(AnnotationOutline, TextHandlesTurnWithTheText) {
  Annotation::Text text{"t", 10, 10, "Hi", 20, "#000", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  Annotation plain = text;
  text.rotation = 90;
  Annotation turned = text;
  const auto flat = window::annotation_outline(plain);
  const auto rotated = window::annotation_outline(turned);
  ASSERT_EQ(flat.size(), 2u);
  ASSERT_EQ(rotated.size(), 2u);
  EXPECT_EQ(flat[0].kind, 3);
  EXPECT_EQ(flat[1].kind, 7);
  const auto box = *plain.text_size();
  EXPECT_NEAR(flat[0].x, box.left + box.width, 1e-9);
  EXPECT_NEAR(flat[1].y, box.top - window::kRotationHandleDistance, 1e-9);
  // A quarter turn clockwise about the centre puts the rotation handle to the right.
  EXPECT_NEAR(rotated[1].x, box.center_x + box.height / 2 + window::kRotationHandleDistance, 1e-6);
  EXPECT_NEAR(rotated[1].y, box.center_y, 1e-6);
}

TEST(CanvasAnnotations, OutlinesForSeveralHandlesForOne) {
  EditorCanvasState state;
  state.zoom = 2;
  state.annotations = {rect("a", 10, 10, 20, 10), rect("b", 50, 50, -10, -10), rect("c", 0, 0, 1, 1)};

  state.selected_ids = {"a", "b", "missing"};
  const auto boxes = selection_outlines(state);
  ASSERT_EQ(boxes.size(), 2u) << "a selected id without an annotation draws no outline";
  EXPECT_EQ(boxes[0], QRectF(16, 16, 48, 28));
  EXPECT_EQ(boxes[1], QRectF(76, 76, 28, 28));
  HandleAnchors anchors;
  EXPECT_TRUE(selection_handles(state, anchors).empty());

  state.selected_ids = {"a"};
  EXPECT_TRUE(selection_outlines(state).empty());
  EXPECT_EQ(selection_handles(state, anchors).size(), 4u);

  state.selected_ids = {"missing"};
  EXPECT_TRUE(selection_handles(state, anchors).empty());
  state.selected_ids = {"a"};
  state.zoom = 0;
  EXPECT_TRUE(selection_handles(state, anchors).empty());
}

}  // namespace
}  // namespace marvokel::editor
