#include "app/video/composition/ScreenFrame.h"

#include <gtest/gtest.h>

#include "CompositorFixture.h"

namespace marvokel::composition {
namespace {

using test::pixel;
using test::Rgba;

TEST(ScreenFrame, DeviceFrameGeometryPicksTheStyleByAspect) {
  struct Case {
    double w, h;
    DeviceFrameGeometry expected;
  };
  const Case cases[] = {
      {2560, 1600, {2600, 1640, 20, 20, 2560, 1600, 65, true}},
      {1170, 2532, {1220, 2582, 25, 25, 1170, 2532, 142, false}},
      {1300, 2300, {1346, 2346, 23, 23, 1300, 2300, 129, false}},  // between, narrower than 1400
      {1500, 2600, {1542, 2642, 21, 21, 1500, 2600, 66, true}},     // between, 1400 or wider
      {600, 1000, {616, 1016, 8, 8, 600, 1000, 25, true}},         // exactly 0.6
  };
  for (const Case& c : cases) EXPECT_EQ(device_frame_geometry(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(ScreenFrame, PlainScreenRoundsCornersAndCastsItsShadowOutside) {
  const Rgba red{255, 0, 0, 255};
  const QImage screen = test::solid(40, 30, red);
  canvas::ShadowCache cache;

  auto plain = canvas::RasterCanvas::create(80, 70);
  draw_screen(*plain, screen, 20, 20, 40, 30, std::nullopt, 0, &cache);
  const QImage p = std::move(*plain).into_pixmap();
  EXPECT_EQ(pixel(p, 20, 20), red);
  EXPECT_EQ(pixel(p, 59, 49), red);
  EXPECT_EQ(pixel(p, 30, 55)[3], 0);

  auto rounded = canvas::RasterCanvas::create(80, 70);
  draw_screen(*rounded, screen, 20, 20, 40, 30, shadow_from_strength(40), 10, &cache);
  const QImage r = std::move(*rounded).into_pixmap();
  EXPECT_EQ(pixel(r, 40, 35), red);
  // The corner pixel lies outside the rounded shape: only the shadow is there.
  const Rgba corner = pixel(r, 20, 20);
  EXPECT_EQ(corner[0], 0) << test::describe(corner);
  EXPECT_LT(corner[3], 128);
  // Below the screen (offset downwards) the shadow darkens the transparent canvas.
  EXPECT_GT(pixel(r, 40, 52)[3], 0);
  EXPECT_EQ(pixel(r, 40, 52)[0], 0);
  EXPECT_EQ(pixel(r, 0, 0)[3], 0);
  EXPECT_EQ(cache.size(), 1u);
}

TEST(ScreenFrame, DeviceFramePunchesTheOpeningAndAddsTheIsland) {
  const DeviceFrameGeometry phone = device_frame_geometry(120, 260);
  ASSERT_FALSE(phone.wide);
  auto canvas = canvas::RasterCanvas::create(std::uint32_t(phone.outer_width), std::uint32_t(phone.outer_height));
  draw_device_frame(*canvas, phone, std::nullopt, 0, 0);
  const QImage out = std::move(*canvas).into_pixmap();
  const Rgba body{0x1A, 0x1A, 0x1A, 255};
  EXPECT_TRUE(test::near(pixel(out, 1, 130), body, 20)) << test::describe(pixel(out, 1, 130));  // left bezel
  EXPECT_EQ(pixel(out, 63, 130)[3], 0);                                                          // the opening
  EXPECT_EQ(pixel(out, 63, 12), (Rgba{0, 0, 0, 255}));                                           // the island
  EXPECT_EQ(pixel(out, 0, 0)[3], 0);                                                             // rounded body
}

}  // namespace
}  // namespace marvokel::composition
