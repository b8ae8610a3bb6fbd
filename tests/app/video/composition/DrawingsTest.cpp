#include "app/video/composition/Drawings.h"

#include <gtest/gtest.h>

#include "CompositorFixture.h"
#include "app/video/composition/VideoCompositor.h"

namespace marvokel::composition {
namespace {

using editor::Annotation;

TEST(Drawings, AnnotationsScaleByKind) {
  const double sx = 2, sy = 4;  // s = 3
  Annotation::Pen pen{"p", {1, 1, 2, 3, 5}, "#000", 2};
  EXPECT_EQ(*scale_annotation(Annotation(pen), sx, sy).get_if<Annotation::Pen>(),
            (Annotation::Pen{"p", {2, 4, 4, 12, 10}, "#000", 6}));
  Annotation::Highlight hl{"h", {1, 1}, "#ff0", 0.5, 10};
  EXPECT_EQ(*scale_annotation(Annotation(hl), sx, sy).get_if<Annotation::Highlight>(),
            (Annotation::Highlight{"h", {2, 4}, "#ff0", 0.5, 30}));
  Annotation::Rectangle rect{"r", 1, 2, -3, 4, "#000", 5, std::nullopt};
  EXPECT_EQ(*scale_annotation(Annotation(rect), sx, sy).get_if<Annotation::Rectangle>(),
            (Annotation::Rectangle{"r", 2, 8, -6, 16, "#000", 5, std::nullopt}));
  Annotation::Circle circle{"c", 1, 2, 10, "#000", 5, std::nullopt};
  EXPECT_EQ(*scale_annotation(Annotation(circle), sx, sy).get_if<Annotation::Circle>(),
            (Annotation::Circle{"c", 2, 8, 30, "#000", 5, std::nullopt}));
  Annotation::Line line{"l", {1, 1, 2, 2}, "#000", 1};
  EXPECT_EQ(*scale_annotation(Annotation(line), sx, sy).get_if<Annotation::Line>(),
            (Annotation::Line{"l", {2, 4, 4, 8}, "#000", 3}));
  Annotation::Arrow arrow{"a", {1, 1, 2, 2}, "#000", 1, "curved", editor::Offset{3, 5}};
  EXPECT_EQ(*scale_annotation(Annotation(arrow), sx, sy).get_if<Annotation::Arrow>(),
            (Annotation::Arrow{"a", {2, 4, 4, 8}, "#000", 3, "curved", editor::Offset{6, 20}}));
  Annotation::Text text;
  text.id = "t";
  text.x = 1;
  text.y = 1;
  text.text = "hi";
  text.font_size = 10;
  text.background_padding = editor::Offset{2, 4};
  text.background_radius = 1;
  const auto scaled_text = *scale_annotation(Annotation(text), sx, sy).get_if<Annotation::Text>();
  EXPECT_EQ(scaled_text.x, 2);
  EXPECT_EQ(scaled_text.y, 4);
  EXPECT_EQ(scaled_text.font_size, 30);
  EXPECT_EQ(scaled_text.background_padding, (editor::Offset{6, 12}));
  EXPECT_EQ(scaled_text.background_radius, 3);
  Annotation::Number number{"n", 1, 1, 3, "3", "#f00", "large"};
  EXPECT_EQ(*scale_annotation(Annotation(number), sx, sy).get_if<Annotation::Number>(),
            (Annotation::Number{"n", 2, 4, 3, "3", "#f00", "large"}));
  Annotation::Redact redact{"x", 1, 1, 2, 2, "blur", 7};
  EXPECT_EQ(*scale_annotation(Annotation(redact), sx, sy).get_if<Annotation::Redact>(),
            (Annotation::Redact{"x", 2, 4, 4, 8, "blur", 7}));
}

model::DrawingSegment segment(double start, double end, double cw, double ch, std::vector<Annotation> list = {}) {
  model::DrawingSegment d;
  d.id = "d";
  d.start_time = start;
  d.end_time = end;
  d.canvas_width = cw;
  d.canvas_height = ch;
  d.annotations = std::move(list);
  return d;
}

TEST(Drawings, ActiveSegmentsNeedACanvasAndCoverTInclusive) {
  model::VideoEditorState state;
  state.drawing_segments = {segment(1, 2, 100, 100), segment(1, 2, 0, 100), segment(2, 3, 100, -1),
                            segment(2, 3, 10, 10)};
  EXPECT_EQ(active_drawing_segments(state, 0.5).size(), 0u);
  EXPECT_EQ(active_drawing_segments(state, 1).size(), 1u);
  const auto at_two = active_drawing_segments(state, 2);
  ASSERT_EQ(at_two.size(), 2u);
  EXPECT_EQ(at_two[0], &state.drawing_segments[0]);
  EXPECT_EQ(at_two[1], &state.drawing_segments[3]);

  // A zero-width canvas draws nothing.
  Annotation::Rectangle r{"r", 0, 0, 50, 50, "#ff0000", 1, std::string("#ff0000")};
  model::VideoEditorState zero;
  zero.drawing_segments = {segment(0, 1, 0, 100, {Annotation(r)})};
  auto canvas = canvas::RasterCanvas::create(20, 20);
  draw_drawings(*canvas, zero, 20, 20, 0.5);
  EXPECT_EQ(test::pixel(std::move(*canvas).into_pixmap(), 5, 5), (test::Rgba{0, 0, 0, 0}));
}

Annotation redaction(double x, double y, double w, double h, std::string style) {
  return Annotation(Annotation::Redact{"x", x, y, w, h, std::move(style), 5});
}

TEST(Drawings, PatchRegionsForReducedRenders) {
  model::VideoEditorState state;
  // Output 200 × 100 drawn from a 100 × 50 canvas (×2); render at 100 × 50.
  state.drawing_segments = {segment(0, 5, 100, 50, {redaction(20, 10, 30, 20, "pixelate")})};
  auto regions = redaction_patch_regions(state, 200, 100, 100, 50, 1, std::nullopt);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].box, (PixelBox{37, 17, 103, 63}));
  EXPECT_EQ(regions[0].targets, (std::vector<PixelBox>{{19, 9, 51, 31}}));

  // Blackout needs no patch; a negative size is normalised; a zero size or
  // an inactive time is skipped.
  state.drawing_segments[0].annotations = {redaction(20, 10, 30, 20, "blackout"), redaction(50, 30, -30, -20, "pixelate"),
                                           redaction(20, 10, 0, 20, "blur")};
  regions = redaction_patch_regions(state, 200, 100, 100, 50, 1, std::nullopt);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].box, (PixelBox{37, 17, 103, 63}));
  EXPECT_TRUE(redaction_patch_regions(state, 200, 100, 100, 50, 6, std::nullopt).empty());

  // Blur widens the box by twice its radius (20 at intensity 5: g = 40).
  state.drawing_segments[0].annotations = {redaction(20, 10, 30, 20, "blur")};
  regions = redaction_patch_regions(state, 200, 100, 100, 50, 1, std::nullopt);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].box, (PixelBox{0, 0, 140, 100}));

  // A camera box touching a redaction joins its region; far away it does not.
  state.drawing_segments[0].annotations = {redaction(20, 10, 30, 20, "pixelate")};
  regions = redaction_patch_regions(state, 200, 100, 100, 50, 1, PixelBox{90, 50, 150, 99});
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].box, (PixelBox{37, 17, 150, 99}));
  regions = redaction_patch_regions(state, 200, 100, 100, 50, 1, PixelBox{160, 0, 200, 10});
  EXPECT_EQ(regions[0].box, (PixelBox{37, 17, 103, 63}));

  // Two overlapping redactions become one region with both targets.
  state.drawing_segments[0].annotations = {redaction(20, 10, 30, 20, "pixelate"), redaction(45, 25, 10, 10, "pixelate"),
                                           redaction(90, 40, 5, 5, "pixelate")};
  regions = redaction_patch_regions(state, 200, 100, 100, 50, 1, std::nullopt);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].targets.size(), 2u);
  EXPECT_EQ(regions[1].targets.size(), 1u);

  // A rectangle's corner square next to a redaction is pulled in.
  state.drawing_segments[0].annotations = {
      redaction(20, 10, 30, 20, "pixelate"),
      Annotation(Annotation::Rectangle{"r", 51, 10, 40, 40, "#000", 4, std::nullopt})};
  regions = redaction_patch_regions(state, 200, 100, 100, 50, 1, std::nullopt);
  ASSERT_EQ(regions.size(), 1u);
  // Corner (102, 20) with m = 1 + 2 + 1 = 4: the square 98..106 × 16..24.
  EXPECT_EQ(regions[0].box, (PixelBox{37, 16, 106, 63}));
}

}  // namespace
}  // namespace marvokel::composition
