// Display geometry for placing windows: which display holds a point, the
// visible frame a dock leaves, scale factors; and the window helpers.
#include <gtest/gtest.h>

#include <QWidget>

#include "app/system/native/NativeWindow.h"
#include "app/system/native/Screens.h"
#include "support/TestDesktop.h"

namespace marvokel::native {
namespace {

Display display(std::uint32_t id, platform::Rect frame, platform::Rect work = {}) {
  Display d;
  d.id = id;
  d.frame = frame;
  d.workArea = work;
  return d;
}

TEST(Screens, APointOnASharedEdgeBelongsToTheDisplayRightOfOrBelowIt) {
  const std::vector<Display> displays = {display(1, {0, 0, 100, 100}), display(2, {100, 0, 100, 100}),
                                         display(3, {0, 100, 100, 100})};
  struct Case {
    QRectF anchor;
    std::uint32_t id;
  };
  const std::vector<Case> cases = {
      {QRectF(90, 40, 20, 20), 2},   // centre (100, 50): left edge of 2
      {QRectF(40, 90, 20, 20), 3},   // centre (50, 100): top edge of 3
      {QRectF(89, 40, 20, 20), 1},   // centre (99, 50)
      {QRectF(0, 0, 0, 0), 1},       // the origin itself
      {QRectF(190, 190, 20, 20), 1}, // on no display: the first
  };
  for (const auto& c : cases) {
    const auto placement = screen_at_point(c.anchor, displays);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->display.id, c.id) << c.anchor.x() << "," << c.anchor.y();
    EXPECT_EQ(placement->anchor, c.anchor);
  }
  EXPECT_EQ(screen_at_point(std::nullopt, displays)->display.id, 1u);
  EXPECT_FALSE(screen_at_point(QRectF(1, 1, 1, 1), {}));
}

TEST(Screens, VisibleFrameIsTheWorkAreaOrTheWholeDisplay) {
  EXPECT_EQ(visible_frame(display(1, {0, 0, 1920, 1080}, {64, 0, 1856, 1080})), QRectF(64, 0, 1856, 1080));
  EXPECT_EQ(visible_frame(display(1, {0, 0, 1920, 1080}, {})), QRectF(0, 0, 1920, 1080));
  EXPECT_EQ(bounds_on_display(QRectF(2000, 50, 300, 200), display(2, {1920, 0, 1280, 1024})),
            QRectF(80, 50, 300, 200));
}

TEST(Screens, UsableScalesArePositiveNormalNumbers) {
  EXPECT_EQ(usable_scale(2.0), 2.0);
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::denorm_min()})
    EXPECT_EQ(usable_scale(bad), 1.0) << bad;
}

TEST(ScreensOnTheDesktop, ADockAlongTheTopMovesTheVisibleFrameBelowIt) {
  test::ensureApplication();
  const auto before = displays();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(visible_frame(before.front()), display_bounds(before.front()));
  EXPECT_EQ(display_scale(before.front()), 1.0);
  EXPECT_EQ(pointer_screen_scale(), 1.0);

  test::TestWindows dock({"40x300+0+0:dock:336699:topstrut"});
  ASSERT_TRUE(test::waitUntil([&] { return visible_frame(displays().front()).top() == 300; }));
  const Display first = displays().front();
  EXPECT_EQ(visible_frame(first), QRectF(first.frame.x, 300, first.frame.width, first.frame.height - 300));
}

TEST(NativeWindow, PanelsLoseTheirFrameAndShadowAndShowOnRequest) {
  test::ensureApplication();
  QWidget window;
  window.resize(120, 80);
  set_window_style(&window);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
  set_window_visible(&window, true);
  EXPECT_TRUE(window.isVisible());
  set_window_style(&window);  // new flags keep a shown window shown
  EXPECT_TRUE(window.isVisible());
  hide_window(&window);
  EXPECT_FALSE(window.isVisible());
  set_window_visible(nullptr, true);  // no window: nothing
  EXPECT_EQ(window_background(), WindowBackground::Opaque);
}

}  // namespace
}  // namespace marvokel::native
