#include <gtest/gtest.h>

#include <limits>

#include "app/capture/overlay/ColorFrame.h"
#include "app/capture/overlay/SelectionGeometry.h"

namespace marvokel::capture::geometry {
namespace {

const QSizeF kDisplay(1000, 800);

TEST(PointerMapping, SnapsTheLastDevicePixelToTheEdgeAndClamps) {
  struct Case {
    QPointF in;
    double scale;
    QPointF out;
  } cases[] = {
      {{999.2, 400}, 1, {1000, 400}},   // within the last pixel column
      {{998.9, 400}, 1, {998.9, 400}},  // just before it
      {{999.6, 799.6}, 2, {1000, 800}},
      {{999.4, 10}, 2, {999.4, 10}},  // half a pixel is the last device pixel at 2x
      {{-5, -1}, 1, {0, 0}},
      {{1500, 900}, 1, {1000, 800}},
  };
  for (const auto& c : cases) {
    const QPointF mapped = map_pointer(c.in, kDisplay, c.scale);
    EXPECT_DOUBLE_EQ(mapped.x(), c.out.x()) << c.in.x();
    EXPECT_DOUBLE_EQ(mapped.y(), c.out.y()) << c.in.y();
  }
}

TEST(HandleHitTest, CornersWinOverEdgesAndZonesAreInclusive) {
  const QRectF s(100, 100, 200, 100);  // right 300, bottom 200, centre (200, 150)
  struct Case {
    QPointF p;
    std::optional<Handle> handle;
  } cases[] = {
      {{88, 88}, Handle::TopLeft},        {{116, 116}, Handle::TopLeft},   {{117, 100}, std::nullopt},
      {{312, 88}, Handle::TopRight},      {{284, 212}, Handle::BottomRight}, {{100, 200}, Handle::BottomLeft},
      {{168, 88}, Handle::Top},           {{232, 112}, Handle::Top},       {{233, 100}, std::nullopt},
      {{312, 150}, Handle::Right},        {{200, 212}, Handle::Bottom},    {{88, 182}, Handle::Left},
      {{200, 150}, std::nullopt},         {{50, 50}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(hit_handle(s, c.p), c.handle) << c.p.x() << "," << c.p.y();
}

TEST(DragUpdate, DrawingSpansAnchorAndPointerInEitherDirection) {
  const Drag drag{DragMode::Drawing, Handle::TopLeft, {300, 200}};
  EXPECT_EQ(update_drag(drag, {}, {100, 50}, kDisplay), QRectF(100, 50, 200, 150));
  EXPECT_EQ(update_drag(drag, {}, {400, 260}, kDisplay), QRectF(300, 200, 100, 60));
}

TEST(DragUpdate, MovingStaysInsideTheDisplay) {
  const Drag drag{DragMode::Moving, Handle::TopLeft, {10, 10}};
  const QRectF s(100, 100, 200, 100);
  EXPECT_EQ(update_drag(drag, s, {60, 70}, kDisplay), QRectF(50, 60, 200, 100));
  EXPECT_EQ(update_drag(drag, s, {0, 0}, kDisplay), QRectF(0, 0, 200, 100));
  EXPECT_EQ(update_drag(drag, s, {1000, 800}, kDisplay), QRectF(800, 700, 200, 100));
  // As wide as the display: x stays 0 wherever the pointer goes.
  EXPECT_EQ(update_drag(drag, QRectF(0, 100, 1000, 100), {500, 310}, kDisplay), QRectF(0, 300, 1000, 100));
}

TEST(DragUpdate, ResizingKeepsTwentyPixelsAndStaysInside) {
  const QRectF s(100, 100, 200, 100);
  struct Case {
    Handle handle;
    QPointF p;
    QRectF out;
  } cases[] = {
      {Handle::Left, {500, 150}, QRectF(280, 100, 20, 100)},     // past the right edge: stops 20 before it
      {Handle::Right, {50, 150}, QRectF(100, 100, 20, 100)},
      {Handle::Top, {200, 400}, QRectF(100, 180, 200, 20)},
      {Handle::BottomRight, {400, 300}, QRectF(100, 100, 300, 200)},
      {Handle::TopLeft, {0, 0}, QRectF(0, 0, 300, 200)},
      {Handle::Bottom, {150, 150}, QRectF(100, 100, 200, 50)},  // the other axis untouched
  };
  for (const auto& c : cases)
    EXPECT_EQ(update_drag({DragMode::Resizing, c.handle, {}}, s, c.p, kDisplay), c.out) << static_cast<int>(c.handle);
}

TEST(Cursors, HoverCursorFollowsHandlesAndInside) {
  const QRectF s(100, 100, 200, 100);
  EXPECT_EQ(hover_cursor(std::nullopt, {150, 150}), Qt::CrossCursor);
  EXPECT_EQ(hover_cursor(s, {100, 100}), Qt::SizeFDiagCursor);
  EXPECT_EQ(hover_cursor(s, {300, 100}), Qt::SizeBDiagCursor);
  EXPECT_EQ(hover_cursor(s, {200, 100}), Qt::SizeVerCursor);
  EXPECT_EQ(hover_cursor(s, {300, 150}), Qt::SizeHorCursor);
  EXPECT_EQ(hover_cursor(s, {180, 150}), Qt::OpenHandCursor);
  EXPECT_EQ(hover_cursor(s, {500, 500}), Qt::CrossCursor);
}

TEST(GlobalRectangle, RoundsEdgesHalfAwayFromZeroAndSaturates) {
  EXPECT_EQ(global_rect(QRectF(10.5, 20.4, 100.2, 50.5), QPointF(1920, 0)), (GlobalRect{1931, 20, 100, 51}));
  EXPECT_EQ(global_rect(QRectF(-0.5, 0, 10, 10), QPointF(0, -1080)), (GlobalRect{-1, -1080, 11, 10}));
  EXPECT_EQ(round_i32(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(round_i32(1e12), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(round_i32(-1e12), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_sub(std::numeric_limits<std::int32_t>::max(), -5), std::numeric_limits<std::int32_t>::max());
}

TEST(Snapping, HalvesGoTowardZero) {
  EXPECT_DOUBLE_EQ(snap(10.5, 1), 10);
  EXPECT_DOUBLE_EQ(snap(10.6, 1), 11);
  EXPECT_DOUBLE_EQ(snap(-10.5, 1), -10);
  EXPECT_DOUBLE_EQ(snap(10.25, 2), 10);  // 20.5 -> 20
  EXPECT_DOUBLE_EQ(device_pixel(1.5), 1.0 / 1.5);
}

TEST(SizeLabel, TextAndPlacement) {
  EXPECT_EQ(size_label_text(QRectF(0, 0, 899.5, 600.4)), "900 \u00d7 600");
  const QSizeF label(80, 24);
  // Short selection near the bottom with room above: label above it.
  EXPECT_EQ(size_label_position(QRectF(100, 770, 200, 20), label, 800), QPointF(160, 770 - 8 - 24));
  // Room below: under it.
  EXPECT_EQ(size_label_position(QRectF(100, 100, 200, 100), label, 800), QPointF(160, 208));
  // No room above (a short selection at the top of a short window) nor below: inside.
  EXPECT_EQ(size_label_position(QRectF(100, 10, 200, 20), label, 50), QPointF(160, 14));
  // Tall selection reaching the bottom: inside.
  EXPECT_EQ(size_label_position(QRectF(100, 100, 200, 700), label, 800), QPointF(160, 104));
}

TEST(Bands, DimmingLeavesOnlyTheSelectionClear) {
  const auto bands = dimming_bands(QRectF(100, 100, 200, 100), kDisplay);
  EXPECT_EQ(bands[0], QRectF(0, 0, 100, 800));
  EXPECT_EQ(bands[1], QRectF(300, 0, 700, 800));
  EXPECT_EQ(bands[2], QRectF(100, 0, 200, 100));
  EXPECT_EQ(bands[3], QRectF(100, 200, 200, 600));
}

}  // namespace
}  // namespace marvokel::capture::geometry

namespace marvokel::capture::color_frame {
namespace {

platform::RgbaImage gradient(int width, int height) {
  platform::RgbaImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto* p = image.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 7;
      p[3] = 255;
    }
  return image;
}

TEST(ColourFrame, PointsMapToPixelsInsideTheFrame) {
  const auto frame = gradient(200, 100);  // a 2x frame of a 100 x 50 view
  EXPECT_EQ(point_to_pixel(frame, {0, 0}, {100, 50}), (Pixel{0, 0}));
  EXPECT_EQ(point_to_pixel(frame, {10.3, 20.2}, {100, 50}), (Pixel{21, 40}));
  EXPECT_EQ(point_to_pixel(frame, {100, 50}, {100, 50}), (Pixel{199, 99}));  // the far edge: the last column
  EXPECT_EQ(point_to_pixel(frame, {-3, -3}, {100, 50}), (Pixel{0, 0}));
  EXPECT_EQ(point_to_pixel(frame, {5, 5}, {0, 0}), (Pixel{199, 99}));  // an empty view counts as 1 wide
}

TEST(ColourFrame, EdgePixelsRepeatOutsideAndHexTexts) {
  const auto frame = gradient(20, 10);
  EXPECT_EQ(rgb_at(frame, -7, -7), 0x000007u);
  EXPECT_EQ(rgb_at(frame, 25, 3), 0x130307u);
  EXPECT_EQ(rgb_at(frame, 4, 40), 0x040907u);
  EXPECT_EQ(hex_text(0x0a0b0c), "#0a0b0c");
  EXPECT_EQ(hex_text_upper(0x0a0b0c), "#0A0B0C");
}

}  // namespace
}  // namespace marvokel::capture::color_frame
