// Display geometry for placing windows: which display holds a point, the
// visible frame a dock leaves, scale factors; and the window helpers.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <xcb/shape.h>

#include <cstdlib>
#include <memory>

#include "app/system/native/NativeWindow.h"
#include "app/system/native/Screens.h"
#include "platform/XConnection.h"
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

// A card with rounded corners on a translucent window, as the recording
// bar and the preview paint; `inset` moves its left edge.
class RoundedCard : public QWidget {
 public:
  RoundedCard() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(300, 300, 160, 60);
  }
  int inset = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 40, 40));
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, 0, 0, 0), 14, 14);
  }
};

// Whether the window's bounding shape, as the X server has it, holds the point.
bool shape_holds(const QWidget& window, QPoint point) {
  xcb_connection_t* c = platform::XConnection::shared()->raw();
  std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
      xcb_shape_get_rectangles_reply(
          c, xcb_shape_get_rectangles(c, static_cast<xcb_window_t>(window.winId()), XCB_SHAPE_SK_BOUNDING), nullptr),
      &std::free);
  if (!reply) return false;
  const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply.get());
  for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
    if (QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height).contains(point)) return true;
  return false;
}

// On a desktop without a compositing manager a translucent window shows
// black where it paints nothing, unless it is cut to what it paints.
TEST(NativeWindow, ATranslucentWindowIsCutToWhatItPaintsFromItsFirstMap) {
  test::ensureApplication();
  RoundedCard card;
  shape_to_content(&card);
  card.show();
  // Before the event loop runs again: the map request goes out shaped.
  EXPECT_FALSE(shape_holds(card, {0, 0})) << "the corner is mapped unshaped";
  EXPECT_FALSE(shape_holds(card, {159, 59}));
  EXPECT_TRUE(shape_holds(card, {80, 30}));
}

TEST(NativeWindow, AWindowThatRepaintsWithoutPauseIsStillReshaped) {
  test::ensureApplication();
  RoundedCard card;
  shape_to_content(&card);
  card.show();
  // Repaints far more often than the reshapes are coalesced, as an
  // animation does.
  QTimer repaint;
  repaint.setInterval(2);
  QObject::connect(&repaint, &QTimer::timeout, &card, [&] { card.update(); });
  repaint.start();
  card.inset = 60;
  card.update();
  EXPECT_TRUE(test::waitUntil([&] { return !shape_holds(card, {30, 30}); }))
      << "the shape never followed the new content";
  EXPECT_TRUE(shape_holds(card, {100, 30}));
}

}  // namespace
}  // namespace marvokel::native
