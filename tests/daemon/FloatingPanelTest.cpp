#include "daemon/panels/FloatingPanel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using test::checkerColour;
using test::rgbAt;

// Opaque content that counts how often it was themed.
class SolidView final : public QWidget, public ThemedView {
 public:
  explicit SolidView(QColor colour) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
  }
  void applyTheme() override { ++themed; }
  int themed = 0;
};

class FloatingPanelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication(); }
};

bool sendKey(QWidget& target, int key) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &event);
  return event.isAccepted();
}

TEST_F(FloatingPanelTest, DefaultPanelIsABorderlessTransparentTopPanelMarkedForExclusion) {
  FloatingPanel panel(QRect(40, 60, 120, 52));
  EXPECT_EQ(panel.config().cornerRadius, 8);
  EXPECT_EQ(panel.config().level, kMaximumWindowLevel + 1);
  EXPECT_TRUE(panel.config().hasShadow);
  EXPECT_TRUE(panel.canBecomeKey());
  EXPECT_FALSE(panel.canBecomeMain());
  EXPECT_FALSE(panel.isVisible());  // created hidden
  const Qt::WindowFlags flags = panel.windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::Tool);
  EXPECT_FALSE(flags & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));

  panel.show();
  const auto id = static_cast<std::uint32_t>(panel.winId());
  ASSERT_TRUE(test::waitUntil([&] {
    for (const auto& w : platform::listWindows()) {
      if (w.id == id) return w.viewable;
    }
    return false;
  }));
  for (const auto& w : platform::listWindows()) {
    if (w.id == id) {
      EXPECT_TRUE(w.captureExcluded);
    }
  }
  // On every workspace, above ordinary windows.
  const auto state = test::runProgram({"xprop", "-id", std::to_string(id), "_NET_WM_STATE", "_NET_WM_DESKTOP"});
  EXPECT_NE(state.output.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state.output;
  EXPECT_TRUE(state.output.find("_NET_WM_STATE_STICKY") != std::string::npos ||
              state.output.find("_NET_WM_DESKTOP(CARDINAL) = 4294967295") != std::string::npos)
      << state.output;

  FloatingPanel noKey(QRect(0, 0, 10, 10), FloatingPanelConfig{.canBecomeKey = false, .onEscape = {}});
  EXPECT_TRUE(noKey.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_FALSE(noKey.canBecomeMain());
}

TEST_F(FloatingPanelTest, EscapeRunsTheActionOrReachesNormalHandling) {
  int escapes = 0;
  FloatingPanel withAction(QRect(0, 0, 50, 50), FloatingPanelConfig{.onEscape = [&] { ++escapes; }});
  withAction.show();
  EXPECT_TRUE(sendKey(withAction, Qt::Key_Escape));
  EXPECT_EQ(escapes, 1);
  EXPECT_TRUE(withAction.isVisible());  // the panel does not close itself
  EXPECT_FALSE(sendKey(withAction, Qt::Key_A));  // other keys go on
  EXPECT_EQ(escapes, 1);

  FloatingPanel silent(QRect(0, 0, 50, 50));
  silent.show();
  EXPECT_TRUE(sendKey(silent, Qt::Key_Escape));  // consumed even without an action
  EXPECT_TRUE(silent.isVisible());

  FloatingPanel passing(QRect(0, 0, 50, 50), FloatingPanelConfig{.escapeToClose = false, .onEscape = [&] { ++escapes; }});
  EXPECT_FALSE(sendKey(passing, Qt::Key_Escape));
  EXPECT_EQ(escapes, 1);
}

TEST_F(FloatingPanelTest, SetPositionPlacesTheTopLeftCornerKeepingTheSize) {
  FloatingPanel panel(QRect(500, 500, 80, 52));
  panel.setPosition(100, 0);
  EXPECT_EQ(panel.geometry(), QRect(100, 0, 80, 52));
  // On a 900-high primary display the bottom-left-space origin is (100, 848).
  EXPECT_EQ(panel.cocoaFrameOrigin(900), QPointF(100, 848));
}

TEST_F(FloatingPanelTest, ThemeReachesTheContentUntilThePanelIsGone) {
  ThemeManager& manager = ThemeManager::shared();
  const std::size_t before = manager.entryCount();
  auto panel = std::make_unique<FloatingPanel>(QRect(0, 0, 40, 40));
  auto* view = new SolidView(Qt::red);
  panel->setThemedContentView(view);
  EXPECT_EQ(view->themed, 1);
  EXPECT_EQ(panel->contentView(), view);
  manager.notifyThemeChange();
  EXPECT_EQ(view->themed, 2);

  // Replaced content is themed from then on.
  auto* next = new SolidView(Qt::blue);
  panel->setThemedContentView(next);
  manager.notifyThemeChange();
  EXPECT_EQ(next->themed, 2);

  EXPECT_EQ(manager.entryCount(), before + 1);
  panel.reset();
  manager.notifyThemeChange();
  EXPECT_EQ(manager.entryCount(), before);
}

TEST_F(FloatingPanelTest, OurGrabsLeaveAPanelOutAndShowWhatIsBeneath) {
  test::TestWindows host({"320x220+200+200:Beneath:2288EE"});
  platform::WindowInfo beneath;
  for (const auto& w : platform::listWindows()) {
    if (w.id == host.ids()[0]) beneath = w;
  }
  ASSERT_EQ(beneath.id, host.ids()[0]);
  const platform::Rect area{beneath.bounds.x + 40, beneath.bounds.y + 40, 100, 60};

  FloatingPanel panel(QRect(area.x, area.y, area.width, area.height));
  panel.setThemedContentView(new SolidView(QColor(0xFF, 0x00, 0x00)));
  panel.show();
  // Up and drawn: the plain screen shows the panel.
  ASSERT_TRUE(test::waitUntil([&] {
    auto shown = platform::grabScreen(area, platform::ExcludedWindows::keep);
    return shown && rgbAt(*shown, 50, 30) == 0xFF0000;
  }));

  auto grab = platform::grabScreen(area);
  ASSERT_TRUE(grab) << grab.error();
  int wrong = 0;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const int wx = area.x + x - beneath.bounds.x, wy = area.y + y - beneath.bounds.y;
      wrong += rgbAt(*grab, x, y) != checkerColour(0x2288EE, wx, wy);
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace marvokel::daemon
