#include <gtest/gtest.h>

#include "app/editor/export/LayerLayout.h"

namespace marvokel::window {
namespace {

TEST(LayerLayoutTest, RightLayerTakesTheBaseHeight) {
  const auto layout = layout_layers({{"r", 100, 50, LayerEdge::Right}}, 200, 100, 10, 0);
  ASSERT_EQ(layout.layers.size(), 1u);
  EXPECT_EQ(layout.layers[0], (PlacedLayer{"r", 210, 0, 200, 100}));
  EXPECT_EQ(layout.base_x, 0);
  EXPECT_EQ(layout.total_width, 410);
  EXPECT_EQ(layout.total_height, 100);
}

TEST(LayerLayoutTest, LayersStackOutwardsAndTheWholeIsShifted) {
  // Two left layers (each 50 wide at the base height 100) and one on top.
  const auto layout = layout_layers({{"a", 50, 100, LayerEdge::Left},
                                     {"b", 100, 200, LayerEdge::Left},
                                     {"t", 400, 100, LayerEdge::Top}},
                                    200, 100, 10, 0);
  ASSERT_EQ(layout.layers.size(), 3u);
  // Before the shift: a at -60, b at -120; t at y = -60 (height 200 × 100 / 400 = 50).
  EXPECT_EQ(layout.layers[1], (PlacedLayer{"b", 0, 60, 50, 100}));
  EXPECT_EQ(layout.layers[0], (PlacedLayer{"a", 60, 60, 50, 100}));
  EXPECT_EQ(layout.layers[0].x - (layout.layers[1].x + layout.layers[1].width), 10);
  EXPECT_EQ(layout.layers[2], (PlacedLayer{"t", 120, 0, 200, 50}));
  EXPECT_EQ(layout.base_x, 120);
  EXPECT_EQ(layout.base_y, 60);
  EXPECT_EQ(layout.total_width, 320);
  EXPECT_EQ(layout.total_height, 160);
}

TEST(LayerLayoutTest, SelfAndEmptyLayersTakeNoSpace) {
  const auto layout = layout_layers({{"self", 100, 100, LayerEdge::Self},
                                     {"flat", 100, 0, LayerEdge::Right},
                                     {"negative", -5, 10, LayerEdge::Bottom},
                                     {"thin", 0.001, 1000, LayerEdge::Left}},
                                    200, 100, 10, 0);
  // "thin" rounds to width 0 and is dropped as well.
  EXPECT_TRUE(layout.layers.empty());
  EXPECT_EQ(layout.total_width, 200);
  EXPECT_EQ(layout.total_height, 100);
}

TEST(LayerLayoutTest, InsetAndFrameBarGrowEveryBox) {
  // Inset 5 adds 10 to each side length; the bar adds 28 to every height.
  const auto layout = layout_layers_offset({{"b", 90, 62, LayerEdge::Bottom}}, 190, 62, 4, 5, 28);
  EXPECT_EQ(layout.base_width, 200);
  EXPECT_EQ(layout.base_height, 100);
  ASSERT_EQ(layout.layers.size(), 1u);
  // (62 + 28 + 10) × 200 / (90 + 10) = 200.
  EXPECT_EQ(layout.layers[0], (PlacedLayer{"b", 0, 104, 200, 200}));
  EXPECT_EQ(layout.total_height, 304);
  const auto plain = layout_layers_no_inset({{"b", 100, 100, LayerEdge::Bottom}}, 200, 100, 4);
  EXPECT_EQ(plain.layers[0], (PlacedLayer{"b", 0, 104, 200, 200}));
}

}  // namespace
}  // namespace marvokel::window
