// Placement of the preview window and of the cards in its column.
#include "app/windows/preview/PreviewGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace marvokel::preview {
namespace {

using namespace std::chrono_literals;

platform::Display display(std::uint32_t id, bool primary, platform::Rect frame, platform::Rect work = {}) {
  return {id, "D" + std::to_string(id), primary, frame, work};
}

TEST(PreviewCorner, OnlyTheThreeExactLowerCaseWordsPickAnotherCorner) {
  const std::vector<std::pair<std::string, PreviewCorner>> cases = {
      {"top-left", PreviewCorner::TopLeft},         {"top-right", PreviewCorner::TopRight},
      {"bottom-left", PreviewCorner::BottomLeft},   {"bottom-right", PreviewCorner::BottomRight},
      {"Top-Left", PreviewCorner::BottomRight},     {"TOP-RIGHT", PreviewCorner::BottomRight},
      {"", PreviewCorner::BottomRight},             {"top-left ", PreviewCorner::BottomRight},
      {"middle", PreviewCorner::BottomRight},
  };
  for (const auto& [text, corner] : cases) EXPECT_EQ(parse_corner(text), corner) << text;
}

TEST(PreviewPlacement, TableOfCornersCountsAndAreas) {
  struct Case {
    const char* name;
    QRectF area;
    PreviewCorner corner;
    int count;
    QRectF expected;
  };
  const std::vector<Case> cases = {
      // One card: the window's top is 24 + 140 + 4 above the area's bottom.
      {"bottom-right one", {0, 0, 1920, 1080}, PreviewCorner::BottomRight, 1, {1692, 912, 208, 148}},
      // Four cards: 604 tall, its top 624 above the bottom.
      {"bottom-right four", {0, 0, 1920, 1080}, PreviewCorner::BottomRight, 4, {1692, 456, 208, 604}},
      {"no cards counts as one", {0, 0, 1920, 1080}, PreviewCorner::TopLeft, 0, {20, 20, 208, 148}},
      {"top-left", {0, 0, 1920, 1080}, PreviewCorner::TopLeft, 2, {20, 20, 208, 300}},
      {"bottom-left", {0, 0, 1920, 1080}, PreviewCorner::BottomLeft, 2, {20, 760, 208, 300}},
      // A display right of the primary, below a 30-point panel.
      {"top-right offset", {1920, 30, 1280, 994}, PreviewCorner::TopRight, 1, {2972, 50, 208, 148}},
      // Smaller than the cards: clamped into the area, shorter than its cards.
      {"small display", {0, 0, 300, 400}, PreviewCorner::BottomRight, 4, {72, 0, 208, 400}},
      {"narrow display", {100, 0, 150, 400}, PreviewCorner::TopLeft, 1, {100, 20, 150, 148}},
      // An empty area leaves the unclamped values.
      {"empty area", {0, 0, 0, 0}, PreviewCorner::BottomRight, 1, {-228, -168, 208, 148}},
  };
  for (const auto& c : cases) EXPECT_EQ(place_in_area(c.area, c.corner, c.count), c.expected) << c.name;
}

TEST(PreviewPlacement, ChoosesTheSetDisplayElseThePrimaryElseTheFirst) {
  const std::vector<platform::Display> displays = {
      display(10, false, {0, 0, 1280, 1024}),
      display(20, true, {1280, 0, 1920, 1080}, {1280, 0, 1920, 1040}),
  };
  EXPECT_EQ(choose_display(displays, 10)->id, 10u);
  EXPECT_EQ(choose_display(displays, std::nullopt)->id, 20u);
  EXPECT_EQ(choose_display(displays, 99)->id, 20u) << "a disconnected display gives the primary";
  EXPECT_EQ(choose_display(displays, -1)->id, 20u);
  const std::vector<platform::Display> no_primary = {display(7, false, {0, 0, 800, 600}),
                                                     display(8, false, {800, 0, 800, 600})};
  EXPECT_EQ(choose_display(no_primary, std::nullopt)->id, 7u);

  // The work area is used: the bottom panel's 40 points are left out.
  const auto placed = place_window(displays, std::nullopt, PreviewCorner::BottomRight, 1);
  EXPECT_EQ(placed.display_id, 20u);
  EXPECT_EQ(placed.bounds, QRectF(1280 + 1920 - 228, 1040 - 168, 208, 148));

  const auto fallback = place_window({}, 10, PreviewCorner::BottomRight, 1);
  EXPECT_EQ(fallback.display_id, std::nullopt);
  EXPECT_EQ(fallback.bounds, QRectF(1692, 912, 208, 148));
}

TEST(CardColumn, SlotsFillTheUsedPartOfTheColumnFromTheCorner) {
  EXPECT_EQ(used_column_height(0), 8);
  EXPECT_EQ(used_column_height(1), 148);
  EXPECT_EQ(used_column_height(4), 604);
  EXPECT_EQ(used_column_height(7), 604);
  // Top corners: oldest at the top. Bottom corners: oldest at the bottom.
  EXPECT_EQ(slot_of(PreviewCorner::TopRight, 0), 0);
  EXPECT_EQ(slot_of(PreviewCorner::TopRight, 2), 2);
  EXPECT_EQ(slot_of(PreviewCorner::BottomLeft, 0), 3);
  EXPECT_EQ(slot_of(PreviewCorner::BottomLeft, 2), 1);
  EXPECT_EQ(slot_top(3), 460);
  // Three cards in a bottom corner: the column moves up by one slot so that
  // the newest (slot 1) sits 4 points below the window's top.
  const double shift = column_shift(PreviewCorner::BottomRight, used_column_height(3));
  EXPECT_EQ(shift, 152);
  EXPECT_EQ(slot_top(1) - shift, 4);
  EXPECT_EQ(column_shift(PreviewCorner::TopLeft, 148), 0);
}

TEST(CardColumn, ACardIsOutOfViewOnlyWhenTheColumnScrollsAndItLiesWhollyOutside) {
  const QSizeF content(208, 300);
  // Not scrolling: never out of view, and no anchor.
  EXPECT_EQ(stack_anchor(false, 4.0, {}, PreviewCorner::TopLeft, 4), std::nullopt);
  EXPECT_FALSE(card_out_of_view(false, std::nullopt, content));
  // Scrolling, not drawn yet: out of view.
  EXPECT_TRUE(card_out_of_view(true, std::nullopt, content));
  struct Case {
    double layout_y;
    QPointF scroll;
    bool out;
  };
  const std::vector<Case> cases = {
      {4, {0, 0}, false},     {308, {0, 0}, true},    // its top at the content's bottom edge
      {156, {0, 0}, false},   {4, {0, -144}, true},   // top + 140 <= 0
      {4, {0, -143}, false},
  };
  for (const auto& c : cases) {
    const auto anchor = stack_anchor(true, c.layout_y, c.scroll, PreviewCorner::TopLeft, 4);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(card_out_of_view(true, anchor, content), c.out) << c.layout_y << " " << c.scroll.y();
  }
  // In a bottom corner with two cards the rectangle is shifted up by 604 - 300.
  EXPECT_EQ(stack_anchor(true, 460.0, {0, 0}, PreviewCorner::BottomRight, 2), QRectF(4, 156, 200, 140));
}

TEST(CardAnimation, CurvesEaseOutAndClamp) {
  EXPECT_DOUBLE_EQ(appear_value(0ms), 0);
  EXPECT_DOUBLE_EQ(appear_value(75ms), 0.75);
  EXPECT_DOUBLE_EQ(appear_value(400ms), 1);
  EXPECT_DOUBLE_EQ(appear_value(-5ms), 0);
  // A card dismissed while appearing fades from its partial opacity.
  EXPECT_DOUBLE_EQ(leave_value(0.75, 0ms), 0.75);
  EXPECT_DOUBLE_EQ(leave_value(0.75, 50ms), 0.75 * 0.25);
  EXPECT_DOUBLE_EQ(leave_value(1, 100ms), 0);

  const auto t0 = std::chrono::steady_clock::time_point{} + 10s;
  const Slide slide{t0, kSlideDuration, 308, 156};
  EXPECT_DOUBLE_EQ(slide.position(t0), 308);
  EXPECT_DOUBLE_EQ(slide.position(t0 + 60ms), 308 - 152 * 0.75);
  EXPECT_DOUBLE_EQ(slide.position(t0 + 500ms), 156);
  EXPECT_TRUE(slide.running(t0 + 119ms));
  EXPECT_FALSE(slide.running(t0 + 120ms));

  EXPECT_DOUBLE_EQ(step_emphasis(0, 1, 100ms), 0.5);
  EXPECT_DOUBLE_EQ(step_emphasis(0.5, 1, 1s), 1);
  EXPECT_DOUBLE_EQ(step_emphasis(1, 0, 50ms), 0.75);
  EXPECT_DOUBLE_EQ(step_emphasis(0.5, 1, -50ms), 0.5) << "a clock read out of order never steps back";
}

}  // namespace
}  // namespace marvokel::preview
