#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/editor/window/Gestures.h"

namespace marvokel::editor {
namespace {

using Rect = Annotation::Rectangle;
using Circle = Annotation::Circle;

// An editor document on a 400 x 300 image at zoom 1, with hooks that count
// what the gestures ask of the window.
struct Editor {
  EditorState s;
  GestureHooks h;
  int refreshes = 0;
  int flushes_scheduled = 0;
  int text_inputs = 0;

  Editor() {
    s.image_width = 400;
    s.image_height = 300;
    s.style = style_from_preferences(config::EditorPreferences{});
    h.refresh = [this] { ++refreshes; };
    h.sync = [] {};
    h.schedule_flush = [this] { ++flushes_scheduled; };
    h.refresh_redactions = [] {};
    h.start_text_input = [this](const std::string&) {
      ++text_inputs;
      return std::shared_ptr<InlineTextState>();
    };
  }

  void down(QPointF p, bool shift = false, int clicks = 1) { gestures::pointer_down(s, h, p, p, clicks, shift); }
  void move(QPointF p, bool shift = false) {
    gestures::pointer_move(s, h, p, p, shift);
    gestures::flush_motion(s, h);
  }
  void up(QPointF p, bool shift = false) { gestures::pointer_up(s, h, p, p, shift); }
  void drag(QPointF from, QPointF to, bool shift = false) {
    down(from, shift);
    move((from + to) / 2, shift);
    move(to, shift);
    up(to, shift);
  }
  void draw(EditorTool tool, QPointF from, QPointF to) {
    s.tool = tool;
    drag(from, to);
  }
  const AnnotationList& list() const { return s.annotations(); }
  std::size_t steps() const { return s.history.size(); }
};

TEST(EditorGestures, EachDrawingToolMakesItsAnnotationInOneStep) {
  struct Case {
    EditorTool tool;
    AnnotationKind kind;
  };
  const std::vector<Case> cases = {
      {EditorTool::Pen, AnnotationKind::Pen},       {EditorTool::Highlight, AnnotationKind::Highlight},
      {EditorTool::Rectangle, AnnotationKind::Rectangle}, {EditorTool::Circle, AnnotationKind::Circle},
      {EditorTool::Line, AnnotationKind::Line},     {EditorTool::Arrow, AnnotationKind::Arrow},
      {EditorTool::Redact, AnnotationKind::Redact},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(tool_name(c.tool)));
    Editor e;
    e.draw(c.tool, {10, 20}, {70, 60});
    ASSERT_EQ(e.list().size(), 1u);
    EXPECT_EQ(e.list()[0].kind(), c.kind);
    EXPECT_EQ(e.list()[0].id(), "ann-1");
    EXPECT_EQ(e.steps(), 2u);
    EXPECT_FALSE(e.s.in_progress);
    EXPECT_FALSE(e.s.drawing);
  }
}

TEST(EditorGestures, DrawnGeometryFollowsTheDrag) {
  Editor e;
  e.s.style.shape_fill_mode = "filled";
  e.draw(EditorTool::Rectangle, {100, 100}, {40, 70});
  const auto* r = e.list().back().get_if<Rect>();
  ASSERT_TRUE(r);
  // Dragged up and left: kept signed, from the start corner.
  EXPECT_EQ(r->x, 100);
  EXPECT_EQ(r->width, -60);
  EXPECT_EQ(r->height, -30);
  EXPECT_EQ(r->fill, e.s.style.color);

  e.draw(EditorTool::Circle, {0, 0}, {60, 80});
  const auto* c = e.list().back().get_if<Circle>();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->x, 30);
  EXPECT_EQ(c->y, 40);
  EXPECT_FLOAT_EQ(static_cast<float>(c->radius), 50.0f);

  e.s.style.arrow_style = "curved";
  e.draw(EditorTool::Arrow, {5, 6}, {50, 60});
  const auto* a = e.list().back().get_if<Annotation::Arrow>();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->points, (std::array<double, 4>{5, 6, 50, 60}));
  EXPECT_EQ(a->arrow_style, "curved");

  e.draw(EditorTool::Highlight, {0, 0}, {30, 0});
  const auto* hl = e.list().back().get_if<Annotation::Highlight>();
  ASSERT_TRUE(hl);
  EXPECT_DOUBLE_EQ(hl->stroke_width, e.s.style.stroke_width * 2.5);
  EXPECT_EQ(hl->points, (std::vector<double>{0, 0, 15, 0, 30, 0}));
}

TEST(EditorGestures, ClickWithoutDragKeepsNothingButANumber) {
  for (EditorTool tool : {EditorTool::Pen, EditorTool::Highlight, EditorTool::Line, EditorTool::Arrow,
                          EditorTool::Rectangle, EditorTool::Circle, EditorTool::Redact}) {
    SCOPED_TRACE(std::string(tool_name(tool)));
    Editor e;
    e.s.tool = tool;
    e.down({50, 50});
    e.up({50, 50});
    EXPECT_TRUE(e.list().empty());
    EXPECT_EQ(e.steps(), 1u);
  }
}

TEST(EditorGestures, NumberShowsStartValuePlusExistingNumbers) {
  struct Case {
    const char* style;
    double start;
    const char* third_label;
  };
  for (const Case& c : {Case{"numeric", 1, "3"}, Case{"roman", 1, "III"}, Case{"alpha-upper", 5, "G"}}) {
    Editor e;
    e.s.style.number_style = c.style;
    e.s.style.number_start_value = c.start;
    e.s.tool = EditorTool::Number;
    for (int i = 0; i < 3; ++i) {
      e.down({10.0 + i * 40, 10});
      e.up({10.0 + i * 40, 10});
    }
    ASSERT_EQ(e.list().size(), 3u);
    EXPECT_EQ(e.steps(), 4u);  // one step per number
    const auto* n = e.list()[2].get_if<Annotation::Number>();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->value, c.start + 2);
    EXPECT_EQ(n->display_value, c.third_label);
  }
}

TEST(EditorGestures, NewIdsContinueFromTheDocument) {
  Editor e;
  e.s.history = AnnotationHistory({Annotation(Rect{"ann-7", 300, 200, 10, 10, "#000", 1, std::nullopt}),
                                   Annotation(Rect{"note", 320, 220, 10, 10, "#000", 1, std::nullopt})});
  e.s.id_counter = 7;
  e.draw(EditorTool::Line, {0, 0}, {20, 20});
  EXPECT_EQ(e.list().back().id(), "ann-8");
}

TEST(EditorGestures, ShiftPenStrokeIsStraightenedTowardsTheLastPoint) {
  Editor e;
  e.s.tool = EditorTool::Pen;
  e.down({10, 10}, true);
  e.move({40, 13}, true);
  e.move({80, 15}, true);
  e.up({90, 14}, true);
  ASSERT_EQ(e.list().size(), 1u);
  const auto* pen = e.list()[0].get_if<Annotation::Pen>();
  ASSERT_TRUE(pen);
  ASSERT_GE(pen->points.size(), 4u);
  // Axis-locked: every point on the horizontal line through the start.
  for (std::size_t i = 1; i < pen->points.size(); i += 2) EXPECT_EQ(pen->points[i], 10);
  EXPECT_EQ(pen->points[pen->points.size() - 2], 90);
}

TEST(EditorGestures, PenPointsAreQueuedUntilTheFrame) {
  Editor e;
  e.s.tool = EditorTool::Pen;
  e.down({0, 0});
  for (int i = 1; i <= 5; ++i) gestures::pointer_move(e.s, e.h, QPointF(i, i), QPointF(i, i), false);
  EXPECT_EQ(e.flushes_scheduled, 1);  // one flush per frame, however many moves
  EXPECT_EQ(e.s.in_progress->get_if<Annotation::Pen>()->points.size(), 2u);
  gestures::pointer_move(e.s, e.h, QPointF(5, 5), QPointF(5, 5), false);  // a repeat adds nothing
  gestures::flush_motion(e.s, e.h);
  EXPECT_EQ(e.s.in_progress->get_if<Annotation::Pen>()->points.size(), 12u);
}

struct SelectFixture : Editor {
  SelectFixture() {
    draw(EditorTool::Rectangle, {10, 10}, {60, 60});      // ann-1
    draw(EditorTool::Rectangle, {200, 200}, {260, 260});  // ann-2
    s.tool = EditorTool::Select;
  }
};

TEST(EditorGestures, MovingASelectionIsOneUndoStep) {
  SelectFixture e;
  const auto before = e.list();
  const auto steps = e.steps();
  e.drag({10, 30}, {30, 50});  // grabs ann-1 by its left border
  EXPECT_EQ(e.s.selection, std::vector<std::string>{"ann-1"});
  EXPECT_EQ(e.steps(), steps + 1);
  const auto* moved = e.list()[0].get_if<Rect>();
  EXPECT_EQ(moved->x, 30);
  EXPECT_EQ(moved->y, 30);
  EXPECT_EQ(e.list()[1], before[1]);
  gestures::undo(e.s, e.h);
  EXPECT_EQ(e.list(), before);

  // Releasing where the move started changes nothing.
  const auto steps_now = e.steps();
  e.down({10, 30});
  e.move({40, 40});
  e.move({10, 30});
  e.up({10, 30});
  EXPECT_EQ(e.steps(), steps_now);
  EXPECT_EQ(e.list(), before);
}

TEST(EditorGestures, ShiftClickTogglesAndMarqueeSelectsInListOrder) {
  SelectFixture e;
  e.down({200, 230}, true);
  e.up({200, 230}, true);
  e.down({10, 30}, true);
  e.up({10, 30}, true);
  EXPECT_EQ(e.s.selection, (std::vector<std::string>{"ann-2", "ann-1"}));
  e.down({200, 230}, true);
  e.up({200, 230}, true);
  EXPECT_EQ(e.s.selection, std::vector<std::string>{"ann-1"});
  e.down({150, 120}, true);  // empty canvas
  e.up({150, 120}, true);
  EXPECT_EQ(e.s.selection, std::vector<std::string>{"ann-1"});

  e.drag({0, 0}, {300, 300});
  EXPECT_EQ(e.s.selection, (std::vector<std::string>{"ann-1", "ann-2"}));
  e.drag({120, 120}, {125, 125});  // 5 x 5 or less clears
  EXPECT_TRUE(e.s.selection.empty());
}

TEST(EditorGestures, ClickOnOverlapSelectsTheTopmost) {
  Editor e;
  e.draw(EditorTool::Rectangle, {10, 10}, {100, 100});
  e.draw(EditorTool::Rectangle, {10, 10}, {100, 100});
  e.s.tool = EditorTool::Select;
  e.down({10, 50});
  e.up({10, 50});
  EXPECT_EQ(e.s.selection, std::vector<std::string>{"ann-2"});
}

TEST(EditorGestures, HandleDragsResizeWithinTheirLimits) {
  {
    SelectFixture e;
    e.s.selection = {"ann-1"};
    const auto steps = e.steps();
    e.drag({60, 60}, {90, 100});  // bottom-right corner
    const auto* r = e.list()[0].get_if<Rect>();
    EXPECT_EQ(r->x, 10);
    EXPECT_EQ(r->width, 80);
    EXPECT_EQ(r->height, 90);
    EXPECT_EQ(e.steps(), steps + 1);
    gestures::undo(e.s, e.h);
    EXPECT_EQ(e.list()[0].get_if<Rect>()->width, 50);
  }
  {
    Editor e;
    e.draw(EditorTool::Circle, {80, 80}, {120, 120});  // centre 100, radius ~28.28
    e.s.tool = EditorTool::Select;
    e.s.selection = {"ann-1"};
    const double k = e.list()[0].get_if<Circle>()->radius * 0.7071067811865476;
    e.drag({100 + k, 100 + k}, {40, 40});  // bottom-right handle dragged far inwards
    EXPECT_EQ(e.list()[0].get_if<Circle>()->radius, gestures::kMinCircleRadius);
  }
}

TEST(EditorGestures, TextHandlesScaleAndRotate) {
  Editor e;
  Annotation::Text text;
  text.id = "ann-1";
  text.x = 100;
  text.y = 100;
  text.text = "Hello";
  text.font_size = 20;
  text.fill = "#000";
  e.s.history = AnnotationHistory({Annotation(text)});
  e.s.selection = {"ann-1"};
  const auto box = e.list()[0].text_size();
  ASSERT_TRUE(box);
  const QPointF corner(box->center_x + box->width / 2, box->center_y + box->height / 2);
  e.drag(corner, corner - QPointF(box->width * 2, box->height * 2));
  EXPECT_EQ(e.list()[0].get_if<Annotation::Text>()->font_size, gestures::kMinFontSize);

  e.s.history = AnnotationHistory({Annotation(text)});
  const QPointF rotate(box->center_x, box->center_y - box->height / 2 - 24);
  e.drag(rotate, QPointF(box->center_x + 100, box->center_y));  // a quarter turn clockwise
  const auto rotation = e.list()[0].get_if<Annotation::Text>()->rotation;
  ASSERT_TRUE(rotation);
  EXPECT_NEAR(*rotation, 90, 0.5);
}

TEST(EditorGestures, CropDrawsMovesAndResizesWithinTheImage) {
  Editor e;
  e.s.tool = EditorTool::Crop;
  e.drag({50, 50}, {51, 150});  // narrower than 2 pixels: gone
  EXPECT_FALSE(e.s.crop);
  e.drag({-20, 50}, {150, 500});  // clamped to the image
  ASSERT_TRUE(e.s.crop);
  EXPECT_EQ(*e.s.crop, (CropRect{0, 50, 150, 250}));

  e.drag({150, 300}, {-100, -100});  // bottom-right corner inwards past the opposite corner
  EXPECT_EQ(*e.s.crop, (CropRect{0, 50, 20, 20}));

  e.s.crop = CropRect{100, 100, 100, 100};
  e.drag({100, 100}, {-50, -60});  // top-left corner outside the image
  EXPECT_EQ(*e.s.crop, (CropRect{0, 0, 200, 200}));

  e.s.crop = CropRect{100, 100, 100, 100};
  e.drag({150, 150}, {400, 150});  // a move stops at the right edge
  EXPECT_EQ(*e.s.crop, (CropRect{300, 100, 100, 100}));
  EXPECT_TRUE(e.list().empty());
}

TEST(EditorGestures, TextEditingCommitsReplacesAndRemoves) {
  Editor e;
  e.s.tool = EditorTool::Text;
  e.down({20, 20});
  e.up({20, 20});
  ASSERT_TRUE(e.s.text_editing);
  EXPECT_EQ(e.text_inputs, 1);
  gestures::set_edited_text(e.s, e.h, "Hi");
  gestures::commit_text_edit(e.s, e.h);
  ASSERT_EQ(e.list().size(), 1u);
  EXPECT_EQ(e.list()[0].get_if<Annotation::Text>()->text, "Hi");
  EXPECT_EQ(e.steps(), 2u);

  // Double-click with another tool edits it; emptying it removes it.
  e.s.tool = EditorTool::Rectangle;
  e.s.selection = {"ann-1"};
  e.down({22, 22}, false, 2);
  ASSERT_TRUE(e.s.text_editing);
  gestures::set_edited_text(e.s, e.h, "   ");
  gestures::commit_text_edit(e.s, e.h);
  EXPECT_TRUE(e.list().empty());
  EXPECT_TRUE(e.s.selection.empty());
  EXPECT_EQ(e.steps(), 3u);

  // A new blank text adds nothing.
  e.s.tool = EditorTool::Text;
  e.down({20, 20});
  e.down({200, 200});  // a click while typing only commits
  EXPECT_FALSE(e.s.text_editing);
  EXPECT_EQ(e.steps(), 3u);
}

TEST(EditorGestures, CropToolDoubleClickOnTextStartsACrop) {
  Editor e;
  Annotation::Text text;
  text.id = "ann-1";
  text.x = 20;
  text.y = 20;
  text.text = "crop me";
  text.font_size = 20;
  text.fill = "#000";
  e.s.history = AnnotationHistory({Annotation(text)});
  e.s.tool = EditorTool::Crop;
  e.down({25, 25}, false, 2);
  EXPECT_FALSE(e.s.text_editing);
  EXPECT_TRUE(e.s.drawing);
  EXPECT_TRUE(e.s.crop);
}

TEST(EditorGestures, DocumentGoesToPersistenceOnlyWhenIdleAndChanged) {
  Editor e;
  EXPECT_FALSE(gestures::take_document_to_persist(e.s));  // no path
  e.s.path = "/shots/a.png";
  EXPECT_TRUE(gestures::take_document_to_persist(e.s));
  EXPECT_FALSE(gestures::take_document_to_persist(e.s));  // unchanged
  e.s.tool = EditorTool::Pen;
  e.down({1, 1});
  e.move({20, 20});
  EXPECT_FALSE(gestures::take_document_to_persist(e.s));  // a stroke in progress
  e.up({20, 20});
  const auto snapshot = gestures::take_document_to_persist(e.s);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->annotations.size(), 1u);
}

}  // namespace
}  // namespace marvokel::editor
