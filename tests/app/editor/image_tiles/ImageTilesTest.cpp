#include "app/editor/image_tiles/ImageTiles.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <set>

namespace marvokel::image_tiles {
namespace {

// Every pixel distinct enough that a tile copied from the wrong place shows.
QImage patterned(int w, int h, bool opaque = false) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = qRgba(x & 0xff, (x >> 8) & 0xff, y & 0xff, opaque ? 255 : 255 - ((x + y) & 0x3f));
  }
  return image;
}

struct TileCase {
  int w, h;
  // x, y, width, height, overlap x, overlap y, image width, image height per tile
  std::vector<std::array<std::uint32_t, 8>> tiles;
};

TEST(ImageTiles, SizesAndOverlapsFollowTheTileGrid) {
  const std::vector<TileCase> cases = {
      {16384, 2, {}},
      {2, 16384, {}},
      {100, 100, {}},
      {16385, 100,
       {{0, 0, 8192, 100, 0, 0, 8195, 100},
        {8192, 0, 8192, 100, 3, 0, 8196, 100},
        {16384, 0, 1, 100, 3, 0, 4, 100}}},
      {60, 16390,
       {{0, 0, 60, 8192, 0, 0, 60, 8195}, {0, 8192, 60, 8192, 0, 3, 60, 8198}, {0, 16384, 60, 6, 0, 3, 60, 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const auto tiles = split_tiles(patterned(c.w, c.h));
    ASSERT_EQ(tiles.size(), c.tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const auto& t = tiles[i];
      const auto& e = c.tiles[i];
      EXPECT_EQ((std::array<std::uint32_t, 8>{t.x, t.y, t.width, t.height, t.overlap_x, t.overlap_y,
                                              std::uint32_t(t.image->width()), std::uint32_t(t.image->height())}),
                e)
          << "tile " << i;
    }
  }
}

TEST(ImageTiles, TilesCarryTheSourcePixelsWithTheirMarginsAndNewIds) {
  const QImage source = patterned(16390, 20);
  const auto tiles = split_tiles(source);
  ASSERT_EQ(tiles.size(), 3u);
  std::set<std::uint64_t> ids;
  for (const auto& tile : tiles) {
    ids.insert(tile.image->id);
    const int left = int(tile.x - tile.overlap_x);
    for (int y : {0, 19}) {
      for (int x : {0, tile.image->width() - 1, tile.image->width() / 2}) {
        ASSERT_EQ(tile.image->pixels.pixel(x, y), source.pixel(left + x, y)) << "tile at " << tile.x << " (" << x
                                                                               << "," << y << ")";
      }
    }
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.count(0), 0u);
}

TEST(ImageTiles, PaintedTilesRebuildTheImageWithoutSeams) {
  // Opaque, so that drawing is exact.
  const QImage source = patterned(20000, 30, true);
  const auto tiles = split_tiles(source);
  ASSERT_EQ(tiles.size(), 3u);
  QImage target(20000, 30, QImage::Format_ARGB32);
  target.fill(Qt::transparent);
  {
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    paint_tiles(painter, tiles, QSizeF(20000, 30), QRectF(0, 0, 20000, 30));
  }
  for (int x : {0, 8191, 8192, 8193, 16383, 16384, 19999}) {
    for (int y : {0, 29}) EXPECT_EQ(target.pixel(x, y), source.pixel(x, y)) << x << "," << y;
  }
}

TEST(ImageTiles, NullImageGivesNoTiles) { EXPECT_TRUE(split_tiles(QImage()).empty()); }

}  // namespace
}  // namespace marvokel::image_tiles
