#include "daemon/desktop/DesktopHelperModule.h"

#include <gtest/gtest.h>

#include <QEvent>

#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/RecordingLineWriter.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;

// Left half dark blue, right half orange: each monitor has a desktop picture of its own.
std::uint32_t halves(int x, int) { return x < 960 ? 0x102080 : 0xF08020; }

class PressCounter final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) ++count;
    return false;
  }
  int count = 0;
};

class DesktopHelperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication(); }

  // Sends a request and waits for its answer, which comes from a later turn of the event loop.
  Json call(const std::string& method, const std::string& id) {
    out.clear();
    module.handle(method, std::nullopt, id);
    EXPECT_TRUE(out.lines().empty()) << "answered before the main queue ran";
    EXPECT_TRUE(test::waitUntil([&] { return !out.lines().empty(); }));
    return out.single();
  }

  std::vector<std::uint32_t> coverIds() const {
    std::vector<std::uint32_t> ids;
    for (const auto& w : module.overlayWindows()) ids.push_back(static_cast<std::uint32_t>(w->winId()));
    return ids;
  }

  test::RecordingLineWriter out;
  DesktopHelperModule module{out};
};

TEST_F(DesktopHelperTest, HideCoversEachMonitorWithItsOwnPictureAndShowRemovesTheCovers) {
  test::RootPixmap root(halves);
  test::TestMonitors monitors({{"left", {0, 0, 960, 1080}}, {"right", {960, 0, 960, 1080}}});

  EXPECT_EQ(call("show", "s0"), (Json{{"id", "s0"}, {"success", true}, {"result", {{"hidden", false}}}}));
  EXPECT_TRUE(module.overlayWindows().empty());

  EXPECT_EQ(call("hide", "h1"), (Json{{"id", "h1"}, {"success", true}, {"result", {{"hidden", true}}}}));
  ASSERT_EQ(module.overlayWindows().size(), 2u);
  EXPECT_EQ(module.overlayWindows()[0]->geometry(), QRect(0, 0, 960, 1080));
  EXPECT_EQ(module.overlayWindows()[1]->geometry(), QRect(960, 0, 960, 1080));

  // What the screen shows: each cover paints its own monitor's half of the picture.
  for (const auto& [area, colour] : {std::pair{platform::Rect{0, 0, 960, 1080}, 0x102080u},
                                     std::pair{platform::Rect{960, 0, 960, 1080}, 0xF08020u}}) {
    const platform::Rect probe{area.x + 400, area.y + 500, 100, 60};
    EXPECT_TRUE(test::waitUntil([&] {
      auto shown = platform::grabScreen(probe, platform::ExcludedWindows::keep);
      if (!shown) return false;
      for (int y = 0; y < probe.height; ++y)
        for (int x = 0; x < probe.width; ++x)
          if (test::rgbAt(*shown, x, y) != colour) return false;
      return true;
    })) << "monitor at x " << area.x;
  }
  const auto firstCovers = coverIds();

  // A second hide builds fresh covers in place of the old ones.
  call("hide", "h2");
  ASSERT_EQ(module.overlayWindows().size(), 2u);
  EXPECT_NE(coverIds(), firstCovers);
  // The covers are ours: the window selector's list never shows them, but they are managed windows below the rest.
  ASSERT_TRUE(test::waitUntil([&] {
    int mapped = 0;
    for (const auto& w : platform::listWindows()) {
      for (std::uint32_t id : coverIds()) mapped += w.id == id && w.viewable;
      for (std::uint32_t id : firstCovers) {
        if (w.id == id && w.viewable) return false;
      }
    }
    return mapped == 2;
  }));
  const auto state = test::runProgram({"xprop", "-id", std::to_string(coverIds()[0]), "_NET_WM_STATE"});
  EXPECT_NE(state.output.find("_NET_WM_STATE_BELOW"), std::string::npos) << state.output;

  EXPECT_EQ(call("show", "s1"), (Json{{"id", "s1"}, {"success", true}, {"result", {{"hidden", false}}}}));
  EXPECT_TRUE(module.overlayWindows().empty());
  EXPECT_TRUE(test::waitUntil([&] {
    for (const auto& w : platform::listWindows()) {
      for (std::uint32_t id : firstCovers) {
        if (w.id == id && w.viewable) return false;
      }
    }
    return true;
  }));
}

TEST_F(DesktopHelperTest, CoversSitDirectlyAboveTheDesktopWindowAndShowItsPicture) {
  test::TestWindows host({"1920x1080+0+0:Desktop:206040:desktop", "300x200+600+300:Application:C0C0C0"});
  call("hide", "h");
  ASSERT_EQ(module.overlayWindows().size(), 1u);
  const auto& picture = module.overlayWindows()[0]->picture();
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->size(), QSize(1920, 1080));
  for (const auto& [x, y] : {std::pair{5, 5}, std::pair{13, 5}, std::pair{700, 400}, std::pair{1919, 1079}}) {
    EXPECT_EQ(picture->pixel(x, y) & 0xFFFFFFu, test::checkerColour(0x206040, x, y)) << x << "," << y;
  }

  // Front first: the application, then the cover, then the desktop window right beneath it.
  const auto cover = coverIds()[0];
  EXPECT_TRUE(test::waitUntil([&] {
    std::vector<std::uint32_t> order;
    for (const auto& w : platform::listWindows()) {
      if (w.id == host.ids()[0] || w.id == host.ids()[1] || w.id == cover) order.push_back(w.id);
    }
    return order == std::vector<std::uint32_t>{host.ids()[1], cover, host.ids()[0]};
  }));

  // A click on the covered desktop lands on the cover, not on what it hides.
  PressCounter presses;
  module.overlayWindows()[0]->installEventFilter(&presses);
  ASSERT_EQ(test::runXdotool({"mousemove", "--sync", "50", "60", "click", "1"}).code, 0);
  EXPECT_TRUE(test::waitUntil([&] { return presses.count > 0; }));
  call("show", "s");
}

TEST_F(DesktopHelperTest, ACoverWithoutAPictureIsStillMadeAndOrdinaryWindowsStayAbove) {
  DesktopHelperModule blank(out, [](const platform::Display&) { return std::optional<QImage>(); });
  test::TestWindows host({"200x150+500+400:Above:44CC88"});
  out.clear();
  blank.handle("hide", std::nullopt, "h");
  ASSERT_TRUE(test::waitUntil([&] { return !out.lines().empty(); }));
  ASSERT_EQ(blank.overlayWindows().size(), 1u);
  EXPECT_FALSE(blank.overlayWindows()[0]->picture().has_value());

  platform::Rect client;
  for (const auto& w : platform::listWindows()) {
    if (w.id == host.ids()[0]) client = w.bounds;
  }
  // The application window shown before the cover is still visible over it.
  EXPECT_TRUE(test::waitUntil([&] {
    auto shown = platform::grabScreen({client.x, client.y, 16, 16}, platform::ExcludedWindows::keep);
    return shown && test::rgbAt(*shown, 0, 0) == 0x44CC88 && test::rgbAt(*shown, 8, 0) == 0;
  }));
  blank.removeOverlays();
}

}  // namespace
}  // namespace marvokel::daemon
