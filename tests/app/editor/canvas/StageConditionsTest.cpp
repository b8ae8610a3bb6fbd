#include "app/editor/canvas/StageConditions.h"

#include <gtest/gtest.h>

namespace marvokel::editor {
namespace {

TEST(StageConditions, Table) {
  struct Case {
    const char* name;
    StageInputs in;
    StageConditions expected;
  };
  StageInputs backdrop_only;
  backdrop_only.backdrop = true;
  StageInputs raster = backdrop_only;
  raster.has_stage_raster = true;
  raster.has_whole_image = true;

  auto with = [](StageInputs in, auto change) {
    change(in);
    return in;
  };
  const std::vector<Case> cases = {
      {"no backdrop", StageInputs{}, {false, false, false, false}},
      {"backdrop without a stage raster", backdrop_only, {true, false, false, true}},
      {"plain stage raster", raster, {true, false, false, true}},
      {"frame layer needed: composed", with(raster, [](auto& s) { s.needs_frame_layer = true; }),
       {true, true, true, true}},
      {"tiled base image is not composed",
       with(raster, [](auto& s) { s.needs_frame_layer = true, s.has_whole_image = false; }), {true, false, false, true}},
      {"layered stage", with(raster, [](auto& s) { s.layered_stage = true; }), {true, true, true, true}},
      {"stage tiles detach the overlay", with(raster, [](auto& s) { s.has_stage_tiles = true; }),
       {true, false, true, true}},
      {"layers inside the image box", with(raster, [](auto& s) { s.layers_attached = true; }),
       {true, false, false, false}},
      {"rounded corners inside the box", with(raster, [](auto& s) { s.corners = 12; }), {true, false, false, false}},
      {"shadow without a frame theme", with(raster, [](auto& s) { s.shadow = 30; }), {true, false, false, false}},
      {"shadow with a frame theme", with(raster, [](auto& s) { s.shadow = 30, s.known_frame_theme = true; }),
       {true, false, false, true}},
      {"inset on a plain square image", with(raster, [](auto& s) { s.inset = 8; }), {true, false, false, true}},
      {"inset with a frame theme", with(raster, [](auto& s) { s.inset = 8, s.known_frame_theme = true; }),
       {true, false, false, false}},
      {"balance with a frame theme and no tiles",
       with(raster, [](auto& s) { s.balance = true, s.known_frame_theme = true; }), {true, false, false, false}},
      {"balance with a frame theme and tiles",
       with(raster, [](auto& s) { s.balance = true, s.known_frame_theme = true, s.has_stage_tiles = true; }),
       {true, false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = stage_conditions(c.in);
    EXPECT_EQ(got.backdrop, c.expected.backdrop);
    EXPECT_EQ(got.stage_composed, c.expected.stage_composed);
    EXPECT_EQ(got.detached_overlay, c.expected.detached_overlay);
    EXPECT_EQ(got.raster_flag, c.expected.raster_flag);
  }
}

}  // namespace
}  // namespace marvokel::editor
