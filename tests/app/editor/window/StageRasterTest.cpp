#include "app/editor/window/StageRaster.h"

#include <gtest/gtest.h>

#include <QtEndian>
#include <algorithm>

#include "app/editor/canvas/StageLayout.h"
#include "app/editor/export/ExportSnapshot.h"
#include "app/editor/export/PixelBytes.h"
#include "app/editor/export/SnapshotEncoding.h"
#include "app/editor/window/EditorState.h"

namespace marvokel::window {
namespace {

// Red on the left half, blue on the right: where the image lands in a
// composition can be read back.
std::shared_ptr<const QImage> halves(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixelColor(x, y, x < width / 2 ? QColor(220, 30, 30) : QColor(30, 30, 220));
  }
  return std::make_shared<const QImage>(std::move(image));
}

editor::EditorState state_with(project::WallpaperSettings wallpaper) {
  editor::EditorState s;
  s.image = halves(200, 100);
  s.image_width = 200;
  s.image_height = 100;
  s.wallpaper = std::move(wallpaper);
  return s;
}

project::WallpaperSettings gradient_padding(double padding) {
  project::WallpaperSettings w;
  w.gradient = config::GradientOption{"sunset", {"#f97316", "#db2777"}, 135};
  w.padding = padding;
  return w;
}

// The stage the canvas lays out is the picture the export composes: same
// size, the image at the same place.
TEST(StageLayout, MatchesTheExportedComposition) {
  struct Case {
    const char* name;
    project::WallpaperSettings wallpaper;
  };
  std::vector<Case> cases;
  cases.push_back({"padding", gradient_padding(30)});
  {
    auto w = gradient_padding(24);
    w.window_frame.style = "macos-dark";
    cases.push_back({"window frame", w});
  }
  {
    auto w = gradient_padding(10);
    w.aspect_ratio = "1:1";
    cases.push_back({"square", w});
  }
  {
    auto w = gradient_padding(16);
    w.inset = 8;
    w.corners = 12;
    w.shadow = 40;
    cases.push_back({"inset, corners and shadow", w});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = state_with(c.wallpaper);
    const auto layout = editor::stage_layout(c.wallpaper, {}, 200, 100, 1, std::nullopt);
    ASSERT_TRUE(layout);
    editor::ExportSnapshot snapshot;
    snapshot.wallpaper = c.wallpaper;
    snapshot.image = s.image;
    snapshot.canvas_width = 200;
    snapshot.canvas_height = 100;
    const auto composed = exporting::compose_snapshot(snapshot);
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->width, std::uint32_t(layout->width));
    EXPECT_EQ(composed->height, std::uint32_t(layout->height));
    const auto at = [&](double x, double y) {
      const std::size_t i = (std::size_t(y) * composed->width + std::size_t(x)) * 4;
      return QColor(composed->bytes[i], composed->bytes[i + 1], composed->bytes[i + 2]);
    };
    EXPECT_EQ(at(layout->source_x + 20, layout->source_y + 50), QColor(220, 30, 30));
    EXPECT_EQ(at(layout->source_x + 180, layout->source_y + 50), QColor(30, 30, 220));
    const auto request = stage_request(s);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->width, composed->width);
  }
  EXPECT_FALSE(stage_request(state_with({}))) << "no backdrop, no stage";
}

// What a stage is made from besides the look: the size of the image less
// the balance margins, whether only rounded corners dress it, and the stage
// colour where the stage leaves room for it, and the display scale the
// capture was taken at.
TEST(StageRaster, TheRequestCarriesTheContentSizeTheCornersOnlyLookTheStageColourAndTheDisplayScale) {
  const Rgb stage_colour{10, 20, 30};
  struct Case {
    const char* name;
    project::WallpaperSettings wallpaper;
    std::optional<editor::BalanceMargins> margins;
    double content_width, content_height;
    bool corners_only;
    bool stage_colour;
  };
  std::vector<Case> cases;
  cases.push_back({"padding on a gradient", gradient_padding(20), std::nullopt, 200, 100, false, false});
  {
    auto w = gradient_padding(20);
    w.corners = 12;
    cases.push_back({"rounded corners on a gradient", w, std::nullopt, 200, 100, true, true});
    w.shadow = 30;
    cases.push_back({"rounded corners with a shadow", w, std::nullopt, 200, 100, false, true});
  }
  {
    auto w = gradient_padding(20);
    w.corners = 12;
    w.window_frame.style = "macos-light";
    cases.push_back({"rounded corners in a window frame", w, std::nullopt, 200, 100, false, true});
  }
  {
    project::WallpaperSettings w;
    w.padding = 20;
    cases.push_back({"padding alone", w, std::nullopt, 200, 100, false, true});
  }
  {
    auto w = gradient_padding(20);
    w.balance = true;
    w.corners = 12;
    cases.push_back({"balance", w, editor::BalanceMargins{10, 5, 20, 15}, 170, 80, false, false});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = state_with(c.wallpaper);
    s.balance_margins = c.margins;
    s.stage_rgb = stage_colour;
    const auto request = stage_request(s);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->content_width, c.content_width);
    EXPECT_EQ(request->content_height, c.content_height);
    EXPECT_EQ(request->corners_only, c.corners_only);
    EXPECT_EQ(request->stage_color, c.stage_colour ? std::optional<Rgb>(stage_colour) : std::nullopt);
    // Each of them decides what is made: a change of any is a new request.
    auto other = *request;
    other.stage_color = Rgb{1, 2, 3};
    EXPECT_NE(other, *request);
    // So does the display scale the capture was taken at.
    s.nominal_scale = 2;
    const auto at_two = stage_request(s);
    ASSERT_TRUE(at_two);
    EXPECT_EQ(at_two->nominal_scale, 2);
    EXPECT_NE(*at_two, *request);
  }

  // The job fills what nothing covers with the stage colour.
  project::WallpaperSettings plain;
  plain.padding = 20;
  auto s = state_with(plain);
  s.stage_rgb = stage_colour;
  const auto result = compose_stage(*stage_request(s), std::nullopt);
  ASSERT_TRUE(result.raster);
  EXPECT_EQ(result.raster->pixels.pixelColor(5, 5), QColor(10, 20, 30));
  EXPECT_EQ(result.raster->pixels.pixelColor(40, 50), QColor(220, 30, 30)) << "the image is in the stage";
}

TEST(StageRaster, AResultIsInstalledOnlyWhileItFitsAndChangesMeanwhileStartOneMore) {
  auto s = state_with(gradient_padding(20));
  const auto first = *stage_request(s);
  const auto image = ui_image::make_ui_image(QImage(240, 140, QImage::Format_ARGB32));
  const auto result = [&] { StageResult r; r.raster = image; return r; };

  // Nothing changed while the job ran: installed, nothing more to do.
  s.stage_job_running = true;
  EXPECT_FALSE(apply_stage_result(s, first, result()));
  EXPECT_EQ(s.stage.raster, image);
  EXPECT_EQ(s.stage.applied, first);
  EXPECT_FALSE(s.stage_job_running);

  // A change that came and went while the job ran still asks for a new one.
  s.stage_dirty = true;
  EXPECT_TRUE(apply_stage_result(s, first, result()));
  EXPECT_FALSE(s.stage_dirty);
  EXPECT_FALSE(s.stage.started);

  // The padding changed: the old result is not shown as the new one.
  s.stage = {};
  s.wallpaper.padding = 60;
  EXPECT_TRUE(apply_stage_result(s, first, result()));
  EXPECT_EQ(s.stage.raster, nullptr);
  EXPECT_FALSE(s.stage.applied);

  // A crop replaced the image: the old image's stage never comes back.
  s = state_with(gradient_padding(20));
  const auto before_crop = *stage_request(s);
  s.image = halves(200, 100);
  EXPECT_TRUE(apply_stage_result(s, before_crop, result()));
  EXPECT_EQ(s.stage.raster, nullptr);
}

QColor pixel_of(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The stage as the screen gets it, read back at a stage pixel: from the one
// image, or from the tile whose own rectangle holds the pixel.
std::optional<QColor> stage_pixel(const StageResult& result, std::uint32_t x, std::uint32_t y) {
  if (result.raster) {
    if (!result.raster->pixels.rect().contains(int(x), int(y))) return std::nullopt;
    return pixel_of(result.raster->pixels, int(x), int(y));
  }
  for (const auto& tile : result.tiles) {
    if (x >= tile.x && x < tile.x + tile.width && y >= tile.y && y < tile.y + tile.height) {
      return pixel_of(tile.image->pixels, int(x - tile.x + tile.overlap_x), int(y - tile.y + tile.overlap_y));
    }
  }
  return std::nullopt;
}

// Bands 500 rows high, red, green and blue in turn: a stage piece shown a
// few rows off shows the wrong band at a band's edge.
std::shared_ptr<const QImage> bands(int width, int height) {
  QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
  const QColor colours[3] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220)};
  for (int y = 0; y < height; ++y) {
    const QColor c = colours[(y / 500) % 3];
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::fill(row, row + width, qToBigEndian(std::uint32_t(c.red()) << 24 | std::uint32_t(c.green()) << 16 |
                                             std::uint32_t(c.blue()) << 8 | 0xffu));
  }
  return std::make_shared<const QImage>(std::move(image));
}

// A 40 px wide banded image `height` tall on a plain grey backdrop, 30 px around.
editor::EditorState banded_on_grey(int height) {
  editor::EditorState s;
  s.image = bands(40, height);
  s.image_width = 40;
  s.image_height = float(height);
  s.wallpaper.gradient = config::GradientOption{"plain", {"#202020"}, 0};
  s.wallpaper.padding = 30;
  return s;
}

TEST(StageRaster, AStageOverTheLargestScreenImageArrivesAsTilesThatShowItWhole) {
  struct Case {
    const char* name;
    int height;
    std::size_t tiles;  // 0: one image
  };
  const Case cases[] = {{"fits", 3000, 0}, {"taller than 16384", 17000, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor::EditorState s = banded_on_grey(c.height);
    const auto request = stage_request(s);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->height, std::uint32_t(c.height + 60));
    const auto result = compose_stage(*request, std::nullopt);
    EXPECT_EQ(result.raster == nullptr, c.tiles > 0);
    EXPECT_EQ(result.tiles.size(), c.tiles);
    // Every band edge of the image, just above and below, and the backdrop
    // above and below the image.
    for (int edge = 500; edge < c.height; edge += 500) {
      for (const int y : {edge - 1, edge}) {
        const auto shown = stage_pixel(result, 30 + 20, std::uint32_t(30 + y));
        ASSERT_TRUE(shown) << "nothing shown at image row " << y;
        EXPECT_EQ(*shown, bands(1, y + 1)->pixelColor(0, y)) << "image row " << y;
      }
    }
    EXPECT_EQ(stage_pixel(result, 50, 10), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(stage_pixel(result, 50, std::uint32_t(c.height + 45)), QColor(0x20, 0x20, 0x20));
    EXPECT_FALSE(stage_pixel(result, 50, std::uint32_t(c.height + 60))) << "beyond the stage";
  }
}

TEST(StageRaster, TheBackdropIsRenderedOnceAndReusedWhileOnlyTheLookAroundTheImageChanges) {
  auto s = state_with(gradient_padding(20));
  s.wallpaper.noise = 10;
  const auto first = *stage_request(s);
  const auto before = backdrop_render_count();
  auto result = compose_stage(first, std::nullopt);
  ASSERT_TRUE(result.raster);
  ASSERT_TRUE(result.backdrop);
  EXPECT_EQ(backdrop_render_count(), before + 1);
  EXPECT_EQ(result.backdrop->key, first.backdrop_key());
  s.stage_job_running = true;
  EXPECT_FALSE(apply_stage_result(s, first, std::move(result)));
  ASSERT_TRUE(s.stage.backdrop);
  const auto kept = s.stage.backdrop->image;

  // Corners and a shadow: the stage is made again on the kept backdrop, and
  // it is the stage a fresh composition gives.
  s.wallpaper.corners = 16;
  s.wallpaper.shadow = 50;
  const auto second = *stage_request(s);
  ASSERT_EQ(second.backdrop_key(), first.backdrop_key());
  const auto reused = compose_stage(second, s.stage.backdrop);
  EXPECT_EQ(backdrop_render_count(), before + 1) << "the kept backdrop was rendered again";
  ASSERT_TRUE(reused.raster && reused.backdrop);
  EXPECT_EQ(reused.backdrop->image, kept);
  backdrop_cache().clear();  // the fresh one from its sources
  const auto fresh = compose_stage(second, std::nullopt);
  ASSERT_TRUE(fresh.raster);
  EXPECT_EQ(reused.raster->pixels, fresh.raster->pixels);

  // More padding makes a larger backdrop: rendered for the new size, and
  // the one it replaces goes to the retired images.
  s.wallpaper.padding = 40;
  const auto third = *stage_request(s);
  const auto before_third = backdrop_render_count();
  auto larger = compose_stage(third, s.stage.backdrop);
  EXPECT_EQ(backdrop_render_count(), before_third + 1);
  ASSERT_TRUE(larger.backdrop);
  EXPECT_NE(larger.backdrop->image, kept);
  s.stage_job_running = true;
  EXPECT_FALSE(apply_stage_result(s, third, std::move(larger)));
  ASSERT_TRUE(s.stage.backdrop);
  EXPECT_NE(s.stage.backdrop->image, kept);
  EXPECT_NE(std::ranges::find(s.retired_images, kept), s.retired_images.end());
}

// Rounded corners alone: the stage is the backdrop, the screenshot stays the
// canvas's own, and four corner pieces round it off as the saved image does.
TEST(StageRaster, RoundedCornersAloneLeaveTheScreenshotToTheCanvasUnderCornerPieces) {
  auto wallpaper = gradient_padding(20);
  wallpaper.gradient = config::GradientOption{"plain", {"#202020"}, 0};
  wallpaper.corners = 30;
  const auto s = state_with(wallpaper);
  const auto request = stage_request(s);
  ASSERT_TRUE(request);
  const auto result = compose_stage(*request, std::nullopt);
  EXPECT_FALSE(result.layered);
  ASSERT_TRUE(result.raster);
  EXPECT_EQ(result.raster->pixels.size(), QSize(240, 140));
  EXPECT_EQ(result.raster->pixels.pixelColor(120, 70), QColor(0x20, 0x20, 0x20)) << "the screenshot is in the stage";
  ASSERT_EQ(result.corner_pieces.size(), 4u);

  editor::ExportSnapshot snapshot;
  snapshot.wallpaper = wallpaper;
  snapshot.image = s.image;
  snapshot.canvas_width = 200;
  snapshot.canvas_height = 100;
  const auto saved = exporting::compose_snapshot(snapshot);
  ASSERT_TRUE(saved);
  const QImage exported = exporting::rgba_image(saved->width, saved->height, saved->bytes);
  const QPoint places[4] = {{20, 20}, {190, 20}, {20, 90}, {190, 90}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& piece = result.corner_pieces[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(QPoint(int(piece.x), int(piece.y)), places[i]);
    EXPECT_EQ(QSize(int(piece.width), int(piece.height)), QSize(30, 30));
    int covered = 0, clear = 0;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        const QColor p = piece.image->pixels.pixelColor(x, y);
        const QColor e = exported.pixelColor(int(piece.x) + x, int(piece.y) + y);
        if (p.alpha() == 255) {
          ++covered;
          EXPECT_EQ(p.rgb(), e.rgb()) << "at " << x << ", " << y;
        } else if (p.alpha() == 0) {
          ++clear;
          EXPECT_EQ(e.rgb(), s.image->pixelColor(int(piece.x) + x - 20, int(piece.y) + y - 20).rgb())
              << "at " << x << ", " << y;
        }
      }
    }
    // A quarter circle of radius 30 leaves about 21 % of the square outside.
    EXPECT_GT(covered, 150);
    EXPECT_GT(clear, 650);
  }
}

}  // namespace
}  // namespace marvokel::window

namespace marvokel::window {
namespace {

// A stage too tall for the screen with only rounded corners: it comes as
// backdrop tiles and corner pieces, and the frame layer holds the screenshot
// on its backdrop with its rounded corners, the picture the saved image has.
TEST(StageRaster, ATallStageWithOnlyRoundedCornersCarriesTheSavedPictureAsItsFrameLayer) {
  struct Case {
    const char* name;
    int height;
    bool frame_layer;
  };
  const Case cases[] = {{"fits", 3000, false}, {"taller than 16384", 17000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    editor::EditorState s = banded_on_grey(c.height);
    s.wallpaper.corners = 12;
    s.stage_rgb = Rgb{10, 20, 30};
    const auto request = stage_request(s);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->corners_only);
    const auto result = compose_stage(*request, std::nullopt);
    EXPECT_FALSE(result.layered);
    EXPECT_EQ(result.corner_pieces.size(), 4u);
    ASSERT_EQ(result.frame_layer != nullptr, c.frame_layer);
    if (!c.frame_layer) continue;

    const QImage& frame = result.frame_layer->pixels;
    ASSERT_EQ(frame.size(), QSize(int(request->width), int(request->height)));
    editor::ExportSnapshot snapshot;
    snapshot.wallpaper = s.wallpaper;
    snapshot.image = s.image;
    snapshot.canvas_width = 40;
    snapshot.canvas_height = std::uint32_t(c.height);
    const auto saved = exporting::compose_snapshot(snapshot);
    ASSERT_TRUE(saved);
    const QImage exported =
        exporting::rgba_image(saved->width, saved->height, saved->bytes).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(frame == exported) << "the frame layer is not the saved picture";
    // The rounded corner shows the backdrop, the image shows inside it.
    EXPECT_EQ(frame.pixelColor(30, 30), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(frame.pixelColor(50, 30 + 600), QColor(30, 200, 30));
    EXPECT_EQ(frame.pixelColor(69, 30 + c.height - 1), QColor(0x20, 0x20, 0x20));
  }
}

}  // namespace
}  // namespace marvokel::window
