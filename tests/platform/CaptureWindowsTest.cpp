// What the capture code learns about windows: which can be left out, what is on screen.
#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/os/UniqueFd.h"
#include "platform/CaptureExclusion.h"
#include "platform/DamageWatch.h"
#include "platform/DesktopPicture.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "platform/XConnection.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::platform {
namespace {

TEST(PlatformCaptureWindowsTest, ClientIdsStandForTheirFramesAndGoneWindowsCannotBeLeftOut) {
  test::TestWindows managed({"200x120+300+200:Managed:336699", "150x90+700+200:Minimised:CC3300"});
  test::TestWindows popup({"60x40+320+220:Popup:00AA00:override"}, test::TestWindows::Wait::untilMapped);
  const std::uint32_t client = managed.ids()[0], minimised = managed.ids()[1], override = popup.ids()[0];
  ASSERT_EQ(test::runProgram({"xdotool", "windowminimize", "--sync", std::to_string(minimised)}).code, 0);
  std::optional<std::vector<std::uint32_t>> onScreen;
  ASSERT_TRUE(test::waitUntil([&] {
    onScreen = onScreenWindowIds();
    return onScreen && std::find(onScreen->begin(), onScreen->end(), minimised) == onScreen->end();
  })) << "the minimised window stays on screen";
  ASSERT_TRUE(onScreen);
  auto position = [&](std::uint32_t id) { return std::find(onScreen->begin(), onScreen->end(), id) - onScreen->begin(); };
  // The client window is listed, not the window manager's frame around it; the popup, mapped last, is in front.
  EXPECT_LT(position(override), position(client));
  EXPECT_LT(position(client), static_cast<long>(onScreen->size()));
  EXPECT_EQ(position(minimised), static_cast<long>(onScreen->size()));

  const std::uint32_t gone = 0x7FFFFFF0;
  const std::vector<std::uint32_t> asked{client, minimised, override, gone};
  EXPECT_EQ(capturableWindows(asked, false), (std::vector<std::uint32_t>{client, minimised, override}));
  EXPECT_EQ(capturableWindows(asked, true), (std::vector<std::uint32_t>{client, override}));
  EXPECT_FALSE(grabWindow(gone));
  EXPECT_FALSE(grabWindow(minimised)) << "a window not shown gives no picture";
  const auto picture = grabWindow(client);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 200);
  EXPECT_EQ(test::rgbAt(*picture, 0, 0), 0x336699u);
  EXPECT_EQ(test::rgbAt(*picture, 8, 0), 0u);
}

TEST(PlatformCaptureWindowsTest, ComposedWindowsSitOnTheDesktopAndOffScreenPartsAreTransparent) {
  test::TestWindows host({"100x100+0+0:Corner:336699"}, test::TestWindows::Wait::untilListed);
  const std::uint32_t id = host.ids()[0];
  Rect bounds;
  for (const auto& w : listWindows()) {
    if (w.id == id) bounds = w.bounds;
  }
  const Rect area{bounds.x - 20, -10, 60, 40};
  const auto composed = composeWindows(area, std::vector<std::uint32_t>{id});
  ASSERT_TRUE(composed) << composed.error();
  EXPECT_EQ(composed->width, 60);
  EXPECT_EQ(composed->pixel(30, 5)[3], 0) << "above the root window";
  EXPECT_EQ(test::rgbAt(*composed, 20, bounds.y + 10), test::checkerColour(0x336699, 0, 0));
  // Without the window: the bare desktop (no root pixmap: black) in its place.
  const auto without = composeWindows(area, std::vector<std::uint32_t>{});
  ASSERT_TRUE(without);
  EXPECT_EQ(test::rgbAt(*without, 20, bounds.y + 10), 0u);
  EXPECT_EQ(without->pixel(20, bounds.y + 10)[3], 255);
}

// However the desktop's picture was set, the root window reads as the screen
// shows it, and a window left out of a grab shows it beneath.
TEST(PlatformCaptureWindowsTest, TheRootWindowReadsAsShownBeneathALeftOutWindow) {
  using Setter = test::Wallpaper::Setter;
  for (const Setter setter : {Setter::colour, Setter::rootPicture, Setter::publishedPicture}) {
    SCOPED_TRACE(test::Wallpaper::name(setter));
    test::TempTree tree;
    test::Wallpaper wallpaper(setter, tree.root());
    const Rect area{1300, 650, 240, 160};
    const auto bare = grabScreen(area, ExcludedWindows::keep);
    ASSERT_TRUE(bare) << bare.error();
    if (setter == Setter::colour) {
      EXPECT_EQ(test::rgbAt(*bare, 5, 5), test::Wallpaper::kColour);
    }
    const auto root = rootBackgroundPicture(area);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->pixels, bare->pixels);

    test::TestWindows over({"400x300+1220+580:Over the root:CC3300"});
    excludeFromCapture(over.ids()[0]);
    std::optional<RgbaImage> left;
    EXPECT_TRUE(test::waitUntil([&] {
      auto grabbed = grabScreen(area);
      if (grabbed) left = std::move(*grabbed);
      return grabbed && left->pixels == bare->pixels;
    })) << "beneath the window: " << std::hex << (left ? test::rgbAt(*left, 5, 5) : 0u) << " for "
        << test::rgbAt(*bare, 5, 5);
    includeInCapture(over.ids()[0]);
  }
}

// The whole screen as marvokel-test-windows takes a size ("WxH").
std::string wholeScreen(XConnection& x) {
  return std::to_string(x.screen()->width_in_pixels) + "x" + std::to_string(x.screen()->height_in_pixels);
}

// With a compositing manager, which paints the bare root itself, the same
// holds, also while full-screen windows left out with it (a recording's
// overlays) cover every place the bare root shows.
TEST(PlatformCaptureWindowsTest, BeneathALeftOutWindowTheCompositedDesktopShowsAlsoUnderFullScreenOverlays) {
  using Setter = test::Wallpaper::Setter;
  XConnection* x = XConnection::shared();
  ASSERT_NE(x, nullptr);
  const std::string screen = wholeScreen(*x);
  for (const Setter setter : {Setter::colour, Setter::rootPicture, Setter::publishedPicture}) {
    SCOPED_TRACE(test::Wallpaper::name(setter));
    test::TempTree tree;
    test::Wallpaper wallpaper(setter, tree.root());
    test::Compositor compositor;
    ASSERT_TRUE(compositor.running());
    ASSERT_TRUE(compositor.paints()) << "the compositing manager does not paint";

    const Rect area{1300, 650, 240, 160};
    const auto bare = grabScreen(area, ExcludedWindows::keep);
    ASSERT_TRUE(bare) << bare.error();
    const auto root = rootBackgroundPicture(area);
    ASSERT_TRUE(root);
    EXPECT_EQ(test::rgbAt(*root, 5, 5), test::rgbAt(*bare, 5, 5));

    test::TestWindows over({"400x300+1220+580:Over the root:CC3300"});
    std::vector<std::uint32_t> leftOut{over.ids()[0]};
    const auto showsBare = [&](const char* when) {
      std::optional<RgbaImage> shown;
      EXPECT_TRUE(test::waitUntil([&] {
        auto grabbed = grabScreen(area, leftOut);
        if (grabbed) shown = std::move(*grabbed);
        return grabbed && shown->pixels == bare->pixels;
      })) << when << ", beneath the window: " << std::hex << (shown ? test::rgbAt(*shown, 5, 5) : 0u) << " for "
          << test::rgbAt(*bare, 5, 5);
    };
    showsBare("alone");
    test::TestWindows overlay({screen + "+0+0:Overlay:203040:override"}, test::TestWindows::Wait::untilMapped);
    leftOut.push_back(overlay.ids()[0]);
    ASSERT_TRUE(test::waitUntil([&] {
      const auto shown = grabScreen({0, 0, 1, 1}, ExcludedWindows::keep);
      return shown && test::rgbAt(*shown, 0, 0) == 0x203040u;
    })) << "the overlay does not show";
    showsBare("under a full-screen overlay");
  }
}

// How a full-screen overlay, left out of the grab with a window beneath it,
// covers the desktop.
enum class Overlay {
  cutToNothing,  // shaped to show nothing, as a recording's overlay is over a whole recorded display
  halfOpaque,    // dims everything, as a recording's overlay does around a recorded area
};

// A compositing manager that started after this process last looked at
// the bare root (each case runs in a process of its own), its fill shown
// nowhere but beneath windows left out of the grab: beneath a left-out
// window the grab still shows that fill, where the overlay shows nothing as
// read there, beneath a dimming one as read through it (a level off at most).
class ACompositorNewToTheProcess : public ::testing::TestWithParam<Overlay> {};

TEST_P(ACompositorNewToTheProcess, BeneathALeftOutWindowItsDesktopShowsUnderAnOverlayLeftOutWithIt) {
  XConnection* x = XConnection::shared();
  ASSERT_NE(x, nullptr);
  const std::string screen = wholeScreen(*x);
  test::TempTree tree;
  test::Wallpaper wallpaper(test::Wallpaper::Setter::colour, tree.root());
  test::Compositor compositor;
  ASSERT_TRUE(compositor.paints()) << "the compositing manager does not take the display or paint";
  // Read as the screen shows it, with no window left out: nothing of ours remembers the fill.
  const Rect area{1300, 650, 240, 160};
  const auto bare = grabScreen(area, ExcludedWindows::keep);
  ASSERT_TRUE(bare) << bare.error();
  const auto corner = grabScreen({0, 0, 1, 1}, ExcludedWindows::keep);
  ASSERT_TRUE(corner);
  const std::uint32_t fill = test::rgbAt(*corner, 0, 0);
  ASSERT_NE(fill, test::Wallpaper::kColour) << "the compositing manager paints the root's own colour";

  test::TestWindows over({"400x300+1220+580:Over the root:CC3300"});
  test::TestWindows overlay({screen + "+0+0:Overlay:203040:override"}, test::TestWindows::Wait::untilMapped);
  const std::uint32_t id = overlay.ids()[0];
  if (GetParam() == Overlay::cutToNothing) {
    const xcb_rectangle_t outside{-1, -1, 1, 1};
    free(xcb_request_check(x->raw(), xcb_shape_rectangles_checked(x->raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                                                                  XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 1, &outside)));
  } else {
    ASSERT_EQ(test::runProgram({"xprop", "-id", std::to_string(id), "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set",
                                "_NET_WM_WINDOW_OPACITY", "0x7fffffff"})
                  .code,
              0);
  }
  ASSERT_TRUE(test::waitUntil([&] {
    const auto shown = grabScreen({0, 0, 1, 1}, ExcludedWindows::keep);
    if (!shown) return false;
    const std::uint32_t rgb = test::rgbAt(*shown, 0, 0);
    return GetParam() == Overlay::cutToNothing ? rgb == fill : rgb != fill && rgb != 0x203040u;
  })) << "the overlay does not show as it should";

  const std::vector<std::uint32_t> leftOut{over.ids()[0], id};
  std::optional<RgbaImage> shown;
  const auto near = [&](const RgbaImage& a, const RgbaImage& b) {
    const int most = GetParam() == Overlay::cutToNothing ? 0 : 1;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
      if (std::abs(int(a.pixels[i]) - int(b.pixels[i])) > most) return false;
    }
    return true;
  };
  EXPECT_TRUE(test::waitUntil([&] {
    auto grabbed = grabScreen(area, leftOut);
    if (grabbed) shown = std::move(*grabbed);
    return grabbed && shown->pixels.size() == bare->pixels.size() && near(*shown, *bare);
  })) << "beneath the window: " << std::hex << (shown ? test::rgbAt(*shown, 5, 5) : 0u) << " for " << fill;
}

INSTANTIATE_TEST_SUITE_P(Overlays, ACompositorNewToTheProcess,
                         ::testing::Values(Overlay::cutToNothing, Overlay::halfOpaque), [](const auto& info) {
                           return info.param == Overlay::cutToNothing ? "CutToNothing" : "HalfOpaque";
                         });

// A recording reads the root beneath its own controls for every frame: the
// pointer resting on them stays in them (no leave, no enter), so their hover
// holds and a click meanwhile reaches them.
TEST(PlatformCaptureWindowsTest, ReadingTheRootBeneathAWindowLeavesThePointerInIt) {
  test::TempTree tree;
  test::Wallpaper wallpaper(test::Wallpaper::Setter::rootPicture, tree.root());
  test::TestWindows under({"300x200+900+500:Under the pointer:3366CC"}, test::TestWindows::Wait::untilMapped);
  const std::uint32_t window = under.ids()[0];
  excludeFromCapture(window);
  ASSERT_EQ(test::runXdotool({"mousemove", "--sync", "1050", "600"}).code, 0);

  // A client of its own that hears the window's crossings.
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> watcher(xcb_connect(nullptr, nullptr), &xcb_disconnect);
  ASSERT_EQ(xcb_connection_has_error(watcher.get()), 0);
  const std::uint32_t mask = XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
  free(xcb_request_check(watcher.get(), xcb_change_window_attributes_checked(watcher.get(), window, XCB_CW_EVENT_MASK, &mask)));

  for (int read = 0; read < 5; ++read) {
    const auto root = rootBackgroundPicture({920, 520, 200, 120});
    ASSERT_TRUE(root);
  }
  // Whatever the reads caused has reached the watcher once a round trip
  // made after them returns.
  free(xcb_get_input_focus_reply(XConnection::shared()->raw(),
                                 xcb_get_input_focus(XConnection::shared()->raw()), nullptr));
  free(xcb_get_input_focus_reply(watcher.get(), xcb_get_input_focus(watcher.get()), nullptr));
  int crossings = 0;
  while (xcb_generic_event_t* event = xcb_poll_for_event(watcher.get())) {
    const int type = event->response_type & 0x7f;
    if (type == XCB_ENTER_NOTIFY || type == XCB_LEAVE_NOTIFY) ++crossings;
    free(event);
  }
  EXPECT_EQ(crossings, 0) << "the pointer left the window and came back while the root was read";
  includeInCapture(window);
}

// Following the screen tells when the drawings inside an area came in, keeps
// them for the next look (which then has nothing new to wait for), leaves
// out those elsewhere, and ends at a wake-up.
TEST(PlatformCaptureWindowsTest, FollowingTheScreenTellsWhenDrawingsCameAndKeepsThemForTheNextLook) {
  using Clock = std::chrono::steady_clock;
  using namespace std::chrono_literals;
  test::TestWindows windows({"120x90+100+100:Followed:336699", "120x90+600+100:Elsewhere:CC3300"});
  Rect followed;
  for (const auto& w : listWindows()) {
    if (w.id == windows.ids()[0]) followed = w.bounds;
  }
  ASSERT_FALSE(followed.empty());
  auto watch = DamageWatch::watchScreen();
  ASSERT_TRUE(watch);
  ASSERT_FALSE(watch->takeDamagedParts(followed));  // the first look: all of it
  const os::UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

  Clock::time_point first, second, woken;
  std::thread painter([&] {
    windows.recolour(1, 0x00AA00);  // not inside the area
    first = Clock::now();  // before the drawing is asked for: it cannot come in sooner
    windows.recolour(0, 0xAA2211);
    std::this_thread::sleep_for(150ms);  // the second drawing comes well after the first
    second = Clock::now();
    windows.recolour(0, 0x2211AA);
    std::this_thread::sleep_for(150ms);
    woken = Clock::now();
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(wake.get(), &one, sizeof one), static_cast<ssize_t>(sizeof one));
  });
  const auto arrivals = watch->followDrawing(followed, Clock::now() + 10s, wake.get());
  const auto ended = Clock::now();
  painter.join();
  EXPECT_GE(ended, woken);
  EXPECT_LT(ended - woken, 2s) << "the wake-up ends the follow";
  ASSERT_TRUE(arrivals);
  EXPECT_GE(arrivals->first, first);
  EXPECT_LT(arrivals->first, second);
  EXPECT_GE(arrivals->latest, second);
  EXPECT_LE(arrivals->latest, woken);

  // Kept for the next look: the drawn parts are there, and after the look nothing is new.
  const auto drawn = watch->takeDamagedParts(followed);
  ASSERT_TRUE(drawn);
  EXPECT_FALSE(drawn->empty());
  EXPECT_FALSE(watch->followDrawing(followed, Clock::now() + 100ms, -1));
  EXPECT_FALSE(watch->waitForDamage(followed, Clock::now(), -1));
}

}  // namespace
}  // namespace marvokel::platform
