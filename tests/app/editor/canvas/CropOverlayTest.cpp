#include "app/editor/canvas/CropOverlay.h"

#include <gtest/gtest.h>

namespace marvokel::editor {
namespace {

TEST(CropOverlay, DraggedUpAndLeftMatchesTheNormalisedRectangle) {
  const auto normal = crop_overlay_layout(5, 7, 400, 300, 2, QRectF(10, 20, 30, 40));
  const auto reversed = crop_overlay_layout(5, 7, 400, 300, 2, QRectF(40, 60, -30, -40));
  EXPECT_EQ(normal.selection, reversed.selection);
  EXPECT_EQ(normal.bands, reversed.bands);
  EXPECT_EQ(normal.handles, reversed.handles);
  EXPECT_EQ(normal.hint, reversed.hint);
  EXPECT_EQ(normal.selection, QRectF(25, 47, 60, 80));
}

TEST(CropOverlay, BandsAreClampedToTheStage) {
  // Selection reaching past the right and bottom edges.
  const auto layout = crop_overlay_layout(0, 0, 200, 100, 1, QRectF(150, 80, 100, 50));
  EXPECT_EQ(layout.bands[0], QRectF(0, 0, 150, 100));   // left
  EXPECT_EQ(layout.bands[1], QRectF(200, 0, 0, 100));   // right
  EXPECT_EQ(layout.bands[2], QRectF(150, 0, 50, 80));   // above
  EXPECT_EQ(layout.bands[3], QRectF(150, 100, 50, 0));  // below
  EXPECT_EQ(layout.selection, QRectF(150, 80, 100, 50));
  EXPECT_EQ(layout.handles[3], QRectF(246, 126, 8, 8));
}

TEST(CropOverlay, HintPlacement) {
  struct Case {
    const char* name;
    double stage_w, stage_h;
    QRectF crop;
    std::optional<QPointF> hint_top_left;
  };
  const std::vector<Case> cases = {
      {"below the selection", 400, 300, QRectF(100, 50, 100, 100), QPointF(150 - 68, 160)},
      {"above when no room below", 400, 300, QRectF(100, 100, 100, 180), QPointF(150 - 68, 62)},
      {"inside when no room either side", 400, 300, QRectF(100, 20, 100, 270), QPointF(150 - 68, 252)},
      {"inside keeps 10 below the top", 400, 60, QRectF(100, 10, 100, 40), QPointF(150 - 68, 20)},
      {"clamped 76 from the left", 400, 300, QRectF(0, 0, 20, 20), QPointF(76 - 68, 30)},
      {"clamped 76 from the right", 400, 300, QRectF(380, 0, 20, 20), QPointF(324 - 68, 30)},
      {"narrow stage centres", 152, 300, QRectF(0, 0, 20, 20), QPointF(76 - 68, 30)},
      {"narrow stage centres even off-centre", 100, 300, QRectF(80, 0, 20, 20), QPointF(50 - 68, 30)},
      {"under 2 pixels wide: no hint", 400, 300, QRectF(10, 10, 1.5, 50), std::nullopt},
      {"under 2 pixels high: no hint", 400, 300, QRectF(10, 10, 50, -1), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layout = crop_overlay_layout(0, 0, c.stage_w, c.stage_h, 1, c.crop);
    ASSERT_EQ(layout.hint.has_value(), c.hint_top_left.has_value());
    if (c.hint_top_left) {
      EXPECT_EQ(layout.hint->topLeft(), *c.hint_top_left);
      EXPECT_EQ(layout.hint->width(), 136);
    }
  }
}

TEST(CropOverlay, ZoomScalesTheSelectionButNotTheHandles) {
  const auto one = crop_overlay_layout(0, 0, 1000, 1000, 1, QRectF(10, 10, 50, 50));
  const auto three = crop_overlay_layout(0, 0, 1000, 1000, 3, QRectF(10, 10, 50, 50));
  EXPECT_EQ(three.selection, QRectF(30, 30, 150, 150));
  EXPECT_EQ(one.handles[0].size(), three.handles[0].size());
  EXPECT_EQ(three.handles[0].center(), QPointF(30, 30));
}

}  // namespace
}  // namespace marvokel::editor
