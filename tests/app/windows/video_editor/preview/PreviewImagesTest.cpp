#include <gtest/gtest.h>

#include <QImage>

#include "app/windows/video_editor/preview/images/PreviewImages.h"
#include "support/QtApp.h"
#include "support/TempTree.h"

namespace marvokel::preview {
namespace {

TEST(RenderImageFromPixmap, PremultipliedBecomesStraightBgra) {
  // Half-transparent red (premultiplied 128,0,0,128), and a fully transparent pixel.
  const std::vector<std::uint8_t> rgba{128, 0, 0, 128, 10, 20, 30, 0};
  auto image = render_image_from_pixmap(rgba, 2, 1, true);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->format(), QImage::Format_ARGB32);
  EXPECT_EQ(image->pixel(0, 0), qRgba(255, 0, 0, 128));
  EXPECT_EQ(image->pixel(1, 0), qRgba(0, 0, 0, 0));
}

TEST(RenderImageFromPixmap, StraightFramesAreOpaque) {
  const std::vector<std::uint8_t> rgba{1, 2, 3, 4};
  auto image = render_image_from_pixmap(rgba, 1, 1, false);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixel(0, 0), qRgba(1, 2, 3, 255));
  EXPECT_FALSE(render_image_from_pixmap(rgba, 2, 1, false)) << "byte count must match";
}

TEST(ImageThumbnail, ScalesLargeImagesOnly) {
  test::qt_app();
  test::TempTree tree;
  QImage big(4000, 2000, QImage::Format_ARGB32);
  big.fill(Qt::blue);
  ASSERT_TRUE(big.save(QString::fromStdString((tree / "big.png").string())));
  QImage small(150, 80, QImage::Format_ARGB32);
  small.fill(Qt::green);
  ASSERT_TRUE(small.save(QString::fromStdString((tree / "small.png").string())));

  auto thumb = image_thumbnail(tree / "big.png", 100);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->size(), QSize(200, 100));
  EXPECT_EQ(thumb->pixel(100, 50), qRgba(0, 0, 255, 255));
  auto same = image_thumbnail(tree / "small.png", 100);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->size(), QSize(150, 80));
  EXPECT_FALSE(image_thumbnail(tree / "missing.png", 100));
}

}  // namespace
}  // namespace marvokel::preview
