// A hover in one of our windows shows the real daemon's protected tooltip
// under that window, and a key press takes it away: the window number and
// frame the app sends are the ones the daemon finds in the window list.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>

#include "app/daemon/DaemonClient.h"
#include "app/system/native/WindowNumber.h"
#include "app/ui/tooltip/HoverTooltip.h"
#include "app/ui/tooltip/TooltipService.h"
#include "app/ui/tooltip/WindowTooltips.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/Collector.h"
#include "support/TestDesktop.h"

namespace marvokel::tooltip {
namespace {

using namespace std::chrono_literals;

// Whether a window marked for exclusion from capture (the daemon's tooltip
// panel) shows in `area`: a grab keeping marked windows differs from one
// leaving them out.
bool panel_in(const platform::Rect& area) {
  const auto kept = platform::grabScreen(area, platform::ExcludedWindows::keep);
  const auto without = platform::grabScreen(area, platform::ExcludedWindows::leaveOut);
  if (!kept || !without) return false;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      if (test::rgbAt(*kept, x, y) != test::rgbAt(*without, x, y)) return true;
  return false;
}

TEST(TooltipDesktop, HoverShowsTheProtectedTooltipUnderItsWindowAndAKeyHidesIt) {
  test::ensureApplication();
  // A window where the tooltip goes, under the owner.
  test::TestWindows below{{"700x300+50+470:Below:F0F0F0"}};

  QWidget owner;
  owner.setWindowTitle("Tooltip owner");
  owner.setGeometry(200, 150, 400, 300);
  auto* trigger = new QPushButton("Pause", &owner);
  trigger->setGeometry(0, 0, 400, 300);
  // The pointer away from where the owner maps, wherever an earlier test
  // left it: a window mapped under the pointer gets an Enter, and with its
  // Leave handled only once the hover is watched, the tooltip would show and
  // hide once more.
  const QPoint outside(1500, 100);
  QCursor::setPos(outside);
  ASSERT_TRUE(test::waitUntil([&] { return QCursor::pos() == outside; }));
  owner.show();

  platform::Rect bounds;
  ASSERT_TRUE(test::waitUntil([&] {
    const auto number = native::window_number_of(&owner);
    if (!number) return false;
    for (const auto& window : platform::listWindows())
      if (window.id == *number && window.onScreen()) bounds = window.bounds;
    return !bounds.empty();
  }));
  ASSERT_TRUE(platform::intersect(bounds, {outside.x(), outside.y(), 1, 1}).empty());
  ASSERT_FALSE(trigger->underMouse());

  daemon::DaemonClientOptions options;
  auto diagnostics = std::make_shared<test::Collector<std::string>>();
  options.diagnostics = [diagnostics](const std::string& line) { diagnostics->add(line); };
  auto client = daemon::DaemonClient::create(test::builtProgram("marvokel-daemon"), std::move(options));
  ASSERT_TRUE(client->ensure_started());

  // Where the panel goes: just under the owner.
  const platform::Rect under{bounds.x - 100, bounds.y + bounds.height, bounds.width + 200, 80};
  ASSERT_FALSE(panel_in(under));

  TooltipService service(client, [] { return true; });
  WindowTooltips::attach(&owner, service);
  appkit_hover_tooltip(trigger, "Pause recording");
  // A real hover: the daemon shows a tooltip only while the pointer is inside its owner.
  const QPoint inside(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
  QCursor::setPos(inside);
  ASSERT_TRUE(test::waitUntil([&] { return WindowTooltips::of(&owner).shown().has_value(); }));

  EXPECT_TRUE(test::waitUntil([&] { return panel_in(under); })) << "no tooltip panel under the owner";

  QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(trigger, &key);
  EXPECT_TRUE(test::waitUntil([&] { return !panel_in(under); })) << "the tooltip panel stayed";
  EXPECT_EQ(service.last_sequence(), 2u);
  EXPECT_TRUE(diagnostics->items().empty());
  client->shutdown();
}

}  // namespace
}  // namespace marvokel::tooltip
