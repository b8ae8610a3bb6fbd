#include "daemon/camera/CameraPanelPlacement.h"

#include <gtest/gtest.h>

namespace marvokel::daemon {
namespace {

// Bottom-left space: the primary 1920x1080 at the origin with a 25 high menu
// bar on top and a 70 high dock at the bottom; a second 1280x1024 display to
// its right, its bottom edge 100 higher, without bars.
const PanelDisplay kPrimary{QRectF(0, 0, 1920, 1080), QRectF(0, 70, 1920, 985)};
const PanelDisplay kRight{QRectF(1920, 100, 1280, 1024), QRectF(1920, 100, 1280, 1024)};
const std::vector<PanelDisplay> kDisplays{kPrimary, kRight};
const QSizeF kPanel(270, 270);

TEST(CameraPanelPlacementTest, FittedOrigins) {
  struct Case {
    const char* what;
    std::optional<QPointF> requested;
    std::vector<PanelDisplay> displays;
    std::optional<QRectF> fallback;
    QPointF expected;
  };
  const std::vector<Case> cases{
      {"inside the visible frame stays", QPointF(500, 400), kDisplays, kPrimary.visibleFrame, QPointF(500, 400)},
      {"hanging over the right edge moves in", QPointF(1800, 400), {kPrimary}, std::nullopt, QPointF(1650, 400)},
      {"into the dock moves up", QPointF(500, 10), kDisplays, std::nullopt, QPointF(500, 70)},
      {"into the menu bar moves down", QPointF(500, 800), kDisplays, std::nullopt, QPointF(500, 785)},
      {"corner on the second display", QPointF(2000, 700), kDisplays, std::nullopt, QPointF(2000, 700)},
      // x = 1920 is the primary's maxX: not on it, but on the second display.
      {"x on a right edge belongs to the next display", QPointF(1920, 500), kDisplays, std::nullopt,
       QPointF(1920, 500)},
      // Upper edge exactly on the primary's lower edge (y + h = 0): not on it;
      // the panel overlaps nothing, so the fallback corner is used.
      {"upper edge on a lower edge does not belong", QPointF(100, -270), kDisplays, kPrimary.visibleFrame,
       QPointF(1920 - 270 - 32, 70 + 32)},
      // Upper edge exactly on the primary's upper edge (y + h = 1080): on it,
      // clamped below the menu bar.
      {"upper edge on an upper edge belongs", QPointF(100, 810), kDisplays, std::nullopt, QPointF(100, 785)},
      // The corner lies left of every display; the panel reaches 100 into
      // the primary: clamped onto it.
      {"overlap places a corner outside every display", QPointF(-170, 300), kDisplays, std::nullopt,
       QPointF(0, 300)},
      {"nothing overlapped: lower right of the fallback", QPointF(-5000, -5000), kDisplays, kRight.visibleFrame,
       QPointF(1920 + 1280 - 270 - 32, 100 + 32)},
      {"no request: lower right of the fallback", std::nullopt, kDisplays, kPrimary.visibleFrame,
       QPointF(1618, 102)},
      {"no displays: the request as given", QPointF(-5000, 7), {}, std::nullopt, QPointF(-5000, 7)},
      {"no displays, no request", std::nullopt, {}, std::nullopt, QPointF(100, 100)},
      {"smaller than the panel: against left and bottom", QPointF(50, 50),
       {{QRectF(0, 0, 200, 200), QRectF(0, 0, 200, 200)}}, std::nullopt, QPointF(0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fittedPanelOrigin(c.requested, kPanel, c.displays, c.fallback), c.expected) << c.what;
  }
}

TEST(CameraPanelPlacementTest, LargerOverlapWinsAndTheFirstWinsATie) {
  const PanelDisplay left{QRectF(0, 0, 1000, 1000), QRectF(0, 0, 1000, 1000)};
  const PanelDisplay right{QRectF(1000, 0, 1000, 1000), QRectF(1000, 0, 1000, 1000)};
  const PanelDisplay above{QRectF(0, 1300, 2000, 500), QRectF(0, 1300, 2000, 500)};
  // The corner sits in the gap above both; the panel reaches down into them.
  EXPECT_EQ(fittedPanelOrigin(QPointF(900, 950), kPanel, {left, right, above}, std::nullopt), QPointF(1000, 730))
      << "larger overlap on the right display";
  EXPECT_EQ(fittedPanelOrigin(QPointF(865, 950), kPanel, {left, right, above}, std::nullopt), QPointF(730, 730))
      << "equal overlaps: the first display";
}

TEST(CameraPanelPlacementTest, PositionsAreTruncatedTowardZero) {
  EXPECT_EQ(panelPosition(QRectF(10.7, 100, 270, 270), 1080), (PanelPosition{10, 710}));
  EXPECT_EQ(panelPosition(QRectF(-5.5, 810.5, 270, 270), 1080), (PanelPosition{-5, 0}));
  EXPECT_EQ(panelPosition(QRectF(0, 1000.25, 270, 270), 1080), (PanelPosition{0, -190}));
}

}  // namespace
}  // namespace marvokel::daemon
