// Crops of frozen display images, with synthetic frames of any scale.
#include <gtest/gtest.h>

#include "daemon/capture/FrozenFrameStore.h"
#include "daemon/capture/SyntheticCaptureSource.h"

namespace marvokel::daemon {
namespace {

using test::filled;

// A frame whose pixel (px, py) encodes its own position: red = px, green = py.
QImage positions(int w, int h) {
  QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor(x % 256, y % 256, 7));
  return image;
}

TEST(FrozenFrameStoreTest, NothingFrozenUnderTheRectangleGivesNothing) {
  FrozenFrameStore store;
  EXPECT_FALSE(store.crop({0, 0, 10, 10}));
  store.store({filled(100, 100, Qt::blue), {0, 0, 100, 100}, 1});
  EXPECT_FALSE(store.crop({100, 0, 10, 10})) << "touching along an edge only";
  EXPECT_FALSE(store.crop({500, 500, 10, 10}));
  EXPECT_TRUE(store.crop({90, 0, 20, 10}));
  store.clear();
  EXPECT_FALSE(store.crop({10, 10, 10, 10}));
}

TEST(FrozenFrameStoreTest, WholePixelAreaOfOneDisplayIsAViewOfTheFrozenImage) {
  FrozenFrameStore store;
  const QImage frozen = positions(200, 160);
  store.store({frozen, {1000, 0, 100, 80}, 2});
  const auto crop = store.crop({1010, 20, 30, 15});
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->size(), QSize(60, 30));
  EXPECT_EQ(crop->pixelColor(0, 0), QColor(20, 40, 7));
  EXPECT_EQ(crop->pixelColor(59, 29), QColor(79, 69, 7));
  // No new pixel buffer: the crop reads the frozen image's own memory.
  const uchar* begin = frozen.constBits();
  const uchar* end = begin + frozen.sizeInBytes();
  EXPECT_GE(crop->constBits(), begin);
  EXPECT_LT(crop->constBits(), end);
}

TEST(FrozenFrameStoreTest, HalfPointAreaIsRedrawnAtItsRoundedUpSize) {
  FrozenFrameStore store;
  store.store({positions(100, 100), {0, 0, 100, 100}, 1});
  const auto crop = store.crop({10.5, 10, 20.25, 10});
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->size(), QSize(21, 10));
}

TEST(FrozenFrameStoreTest, MixedScalesRenderAtTheHighestAndOutsideStaysTransparent) {
  FrozenFrameStore store;
  store.store({filled(100, 100, Qt::red), {0, 0, 100, 100}, 1});
  store.store({filled(200, 200, Qt::blue), {100, 0, 100, 100}, 2});
  const auto crop = store.crop({90, 10, 20, 10});
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->size(), QSize(40, 20));
  EXPECT_EQ(crop->pixelColor(5, 10), QColor(Qt::red)) << "the scale-1 part is enlarged";
  EXPECT_EQ(crop->pixelColor(19, 10), QColor(Qt::red));
  EXPECT_EQ(crop->pixelColor(20, 10), QColor(Qt::blue));
  EXPECT_EQ(crop->pixelColor(39, 19), QColor(Qt::blue));

  // Sticking out below every display: full size, transparent outside.
  const auto out = store.crop({90, 90, 20, 20});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), QSize(40, 40));
  EXPECT_EQ(out->pixelColor(5, 5), QColor(Qt::red));
  EXPECT_EQ(out->pixelColor(30, 5), QColor(Qt::blue));
  EXPECT_EQ(out->pixelColor(10, 30).alpha(), 0);
  EXPECT_EQ(out->pixelColor(30, 30).alpha(), 0);
}

TEST(FrozenFrameStoreTest, AbsurdSizesAreRefused) {
  FrozenFrameStore store;
  store.store({filled(10, 10, Qt::red), {0, 0, 10, 10}, 1});
  EXPECT_FALSE(store.crop({0, 0, 1e12, 5}));
  EXPECT_FALSE(store.crop({0, 0, 5, 1e300}));
}

TEST(FrozenWindowAlphaTest, TheMaskShapesTheCropOnlyWhenSizesMatch) {
  const QImage crop = filled(4, 2, Qt::green);
  QImage mask = filled(4, 2, Qt::white);
  mask.setPixelColor(0, 0, Qt::transparent);
  const QImage shaped = applyFrozenWindowAlpha(crop, mask);
  EXPECT_EQ(shaped.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(shaped.pixelColor(1, 0), QColor(Qt::green));

  const QImage narrow = filled(3, 2, Qt::transparent);
  EXPECT_EQ(applyFrozenWindowAlpha(crop, narrow), crop);
  EXPECT_EQ(applyFrozenWindowAlpha(crop, std::nullopt), crop);
}

}  // namespace
}  // namespace marvokel::daemon
