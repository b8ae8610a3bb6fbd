// The platform layer against the test desktop: displays, the window list and grabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/CaptureExclusion.h"
#include "platform/DesktopPicture.h"
#include "platform/Displays.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/TestDesktop.h"

namespace marvokel::platform {
namespace {

using test::checkerColour;
using test::rgbAt;
using test::TestWindows;

const WindowInfo* find(const std::vector<WindowInfo>& windows, std::uint32_t id) {
  auto it = std::find_if(windows.begin(), windows.end(), [id](const WindowInfo& w) { return w.id == id; });
  return it == windows.end() ? nullptr : &*it;
}

TEST(PlatformDisplaysTest, RandrMonitorsBecomeDisplaysWithTheirOwnIds) {
  const auto single = listDisplays();
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].frame, (Rect{0, 0, 1920, 1080}));
  EXPECT_TRUE(single[0].primary);
  EXPECT_NE(single[0].id, 0u);

  test::TestMonitors monitors({{"left", {0, 0, 960, 1080}}, {"right", {960, 0, 960, 1080}}});
  const auto two = listDisplays();
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].name, "left");
  EXPECT_EQ(two[0].frame, (Rect{0, 0, 960, 1080}));
  // The monitor on the server's output keeps that output's id.
  EXPECT_EQ(two[0].id, single[0].id);
  EXPECT_TRUE(two[0].primary);
  EXPECT_EQ(two[1].frame, (Rect{960, 0, 960, 1080}));
  EXPECT_FALSE(two[1].primary);
  EXPECT_NE(two[1].id, 0u);
  EXPECT_NE(two[1].id, two[0].id);
  // No panel reserves space on the test desktop.
  EXPECT_EQ(two[1].workArea, two[1].frame);

  // A dock along the top of the left monitor shrinks that monitor's work area only.
  TestWindows dock({"400x30+100+0:Dock:808080:topstrut"});
  const auto withDock = listDisplays();
  ASSERT_EQ(withDock.size(), 2u);
  EXPECT_EQ(withDock[0].workArea, (Rect{0, 30, 960, 1050}));
  EXPECT_EQ(withDock[1].workArea, withDock[1].frame);
}

TEST(PlatformWindowsTest, ListsClientWindowsFrontFirstWithTheirNamesAndOwner) {
  TestWindows host({"200x120+300+200:Back window:336699", "150x90+320+220::CC3300", "60x70+340+240:Front é:00AA00"});
  const auto windows = listWindows();
  const auto& ids = host.ids();
  const WindowInfo* back = find(windows, ids[0]);
  const WindowInfo* untitled = find(windows, ids[1]);
  const WindowInfo* front = find(windows, ids[2]);
  ASSERT_TRUE(back && untitled && front);

  // Mapped last, stacked highest, listed first.
  EXPECT_LT(front, untitled);
  EXPECT_LT(untitled, back);

  EXPECT_EQ(back->title, "Back window");
  EXPECT_EQ(untitled->title, "");
  EXPECT_EQ(front->title, "Front é");
  for (const WindowInfo* w : {back, untitled, front}) {
    EXPECT_EQ(w->ownerName, "MarvokelTestWindows");
    EXPECT_EQ(w->ownerPid, host.pid());
    EXPECT_TRUE(w->onScreen());
    EXPECT_TRUE(w->ordinary());
    EXPECT_FALSE(w->captureExcluded);
    EXPECT_EQ(w->opacity, 1.0);
  }
  EXPECT_EQ(back->bounds.width, 200);
  EXPECT_EQ(back->bounds.height, 120);
  EXPECT_EQ(front->bounds.width, 60);
  // The window manager's frame sits around the client area, which is what `bounds` gives.
  EXPECT_GT(back->frameExtents.top, 0);
  EXPECT_EQ(back->outerBounds().y, back->bounds.y - back->frameExtents.top);

  // The opacity hint reads as a fraction (0xFFFFFFFF is opaque).
  ASSERT_EQ(test::runProgram({"xprop", "-id", std::to_string(ids[0]), "-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set",
                              "_NET_WM_WINDOW_OPACITY", "0"})
                .code,
            0);
  ASSERT_TRUE(test::waitUntil([&] {
    const auto now = listWindows();
    const WindowInfo* w = find(now, ids[0]);
    return w != nullptr && w->opacity == 0.0;
  }));

  // A minimised window stays listed but is no longer on screen.
  ASSERT_EQ(test::runProgram({"xdotool", "windowminimize", "--sync", std::to_string(ids[1])}).code, 0);
  ASSERT_TRUE(test::waitUntil([&] {
    const auto now = listWindows();
    const WindowInfo* w = find(now, ids[1]);
    return w != nullptr && !w->onScreen();
  }));
}

TEST(PlatformGrabTest, GrabsWhatIsShownAndLeavesMarkedWindowsOut) {
  TestWindows host({"300x200+100+100:Under:3366CC", "120x80+160+160:Over:CC3300"});
  const auto windows = listWindows();
  const WindowInfo* under = find(windows, host.ids()[0]);
  const WindowInfo* over = find(windows, host.ids()[1]);
  ASSERT_TRUE(under && over);
  const Rect area = intersect(under->bounds, over->bounds);
  ASSERT_FALSE(area.empty());

  // Whose checkerboard fills the whole area, counted from that window's client origin.
  auto shows = [&](const RgbaImage& image, const WindowInfo& w, std::uint32_t colour) {
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) {
        const int wx = area.x + x - w.bounds.x, wy = area.y + y - w.bounds.y;
        if (rgbAt(image, x, y) != checkerColour(colour, wx, wy)) return false;
      }
    return true;
  };

  auto plain = grabScreen(area, ExcludedWindows::keep);
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_EQ(plain->width, area.width);
  EXPECT_TRUE(shows(*plain, *over, 0xCC3300));

  excludeFromCapture(over->id);
  EXPECT_EQ(captureExcludedWindows(), std::vector<std::uint32_t>{over->id});
  // The window beneath repaints what it had covered once the server keeps its content; wait for that.
  EXPECT_TRUE(test::waitUntil([&] {
    auto left = grabScreen(area);
    return left && shows(*left, *under, 0x3366CC);
  })) << "the marked window is still in the grab";
  // The screen itself is unchanged, and a grab may still ask for everything.
  auto kept = grabScreen(area, ExcludedWindows::keep);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(shows(*kept, *over, 0xCC3300));
  const auto listed = listWindows();
  ASSERT_NE(find(listed, over->id), nullptr);
  EXPECT_TRUE(find(listed, over->id)->captureExcluded);

  includeInCapture(over->id);
  EXPECT_TRUE(captureExcludedWindows().empty());
  auto again = grabScreen(area);
  ASSERT_TRUE(again);
  EXPECT_TRUE(shows(*again, *over, 0xCC3300));
}

// A recording grabs the screen, then looks which windows to leave out: a
// marked window hidden or moved away in between (a tooltip going) is still
// in the grab's pixels, and the look taken before the grab still leaves it out.
TEST(PlatformGrabTest, AMarkedWindowHiddenOrMovedJustAfterTheGrabIsLeftOutOfIt) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"moved", {"windowmove", "--sync", "", "1500", "800"}},
      {"hidden", {"windowunmap", "--sync", ""}},
  };
  for (auto [change, away] : cases) {
    SCOPED_TRACE(change);
    TestWindows host({"300x200+100+100:Under:3366CC", "120x80+160+160:Over:CC3300"});
    const auto windows = listWindows();
    const WindowInfo* under = find(windows, host.ids()[0]);
    const WindowInfo* over = find(windows, host.ids()[1]);
    ASSERT_TRUE(under && over);
    const Rect area = intersect(under->bounds, over->bounds);
    ASSERT_FALSE(area.empty());
    const auto shows = [&](const RgbaImage& image, const Rect& bounds, std::uint32_t colour) {
      for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
          if (rgbAt(image, x, y) != checkerColour(colour, area.x + x - bounds.x, area.y + y - bounds.y)) return false;
      return true;
    };
    excludeFromCapture(over->id);
    ASSERT_TRUE(test::waitUntil([&] {
      auto left = grabScreen(area);
      return left && shows(*left, under->bounds, 0x3366CC);
    })) << "the marked window is in the grab";

    const auto before = LeftOutWindows::find(area, {});
    ASSERT_TRUE(before) << before.error();
    auto grabbed = grabScreen(area, ExcludedWindows::keep);
    ASSERT_TRUE(grabbed) << grabbed.error();
    ASSERT_TRUE(shows(*grabbed, over->bounds, 0xCC3300));
    away[2] = std::to_string(over->id);
    ASSERT_EQ(test::runXdotool(away).code, 0);
    ASSERT_TRUE(test::waitUntil([&] {
      auto kept = grabScreen(area, ExcludedWindows::keep);
      return kept && shows(*kept, under->bounds, 0x3366CC);
    })) << "the window never left the area";
    // The look after the grab alone no longer sees the window where the grab has it.
    RgbaImage alone = *grabbed;
    const auto late = LeftOutWindows::find(area, {});
    ASSERT_TRUE(late) << late.error();
    late->paintBeneath(area, alone);
    EXPECT_TRUE(shows(alone, over->bounds, 0xCC3300));
    const auto after = LeftOutWindows::find(area, {}, *before);
    ASSERT_TRUE(after) << after.error();
    after->paintBeneath(area, *grabbed);
    EXPECT_TRUE(shows(*grabbed, under->bounds, 0x3366CC)) << "the window it left out is in the picture";
    includeInCapture(over->id);
  }
}

TEST(PlatformDesktopPictureTest, TheRootPixmapElseTheDesktopWindowWithoutWhatCoversIt) {
  EXPECT_FALSE(desktopPicture({0, 0, 100, 100}).has_value()) << "the test desktop has no picture of its own";

  TestWindows host({"1920x1080+0+0:Desktop:206040:desktop", "300x200+100+100:Covering:FF00FF"});
  const auto windows = listWindows();
  const WindowInfo* desktop = find(windows, host.ids()[0]);
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->type, WindowType::desktop);
  EXPECT_FALSE(desktop->ordinary());

  // Partly under the other window: its own content is still what the picture shows once it is redirected.
  excludeFromCapture(host.ids()[1]);
  const Rect area{120, 120, 64, 48};
  EXPECT_TRUE(test::waitUntil([&] {
    auto picture = desktopPicture(area);
    if (!picture || picture->width != area.width) return false;
    for (int y = 0; y < area.height; ++y)
      for (int x = 0; x < area.width; ++x) {
        const int dx = area.x + x - desktop->bounds.x, dy = area.y + y - desktop->bounds.y;
        if (rgbAt(*picture, x, y) != checkerColour(0x206040, dx, dy)) return false;
      }
    return true;
  }));
  includeInCapture(host.ids()[1]);

  test::RootPixmap root([](int, int) { return 0x0000FFu; });
  auto fromRoot = desktopPicture(area);
  ASSERT_TRUE(fromRoot);
  EXPECT_EQ(rgbAt(*fromRoot, 10, 10), 0x0000FFu);
}

TEST(PlatformGrabTest, AreasAreClippedToTheScreen) {
  auto partly = grabScreen({1900, 1070, 100, 100});
  ASSERT_TRUE(partly);
  EXPECT_EQ(partly->width, 20);
  EXPECT_EQ(partly->height, 10);
  EXPECT_FALSE(grabScreen({3000, 0, 10, 10}).has_value());
}

// Whether a grab of `area` shows exactly the test window at `bounds` (its
// checker pattern of `colour`), opaque. The pixels are handed back to later
// grabs marked, so that a grab that kept any of them shows.
bool grabShowsWindow(const Rect& area, const Rect& bounds, std::uint32_t colour) {
  auto image = grabScreen(area, ExcludedWindows::keep);
  if (!image || image->width != area.width || image->height != area.height) return false;
  bool shows = true;
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      if (rgbAt(*image, x, y) != checkerColour(colour, area.x + x - bounds.x, area.y + y - bounds.y) ||
          image->pixel(x, y)[3] != 255)
        shows = false;
    }
  std::ranges::fill(image->pixels, std::uint8_t{0x5a});
  keepPixelsForGrabs(std::move(image->pixels));
  return shows;
}

// Grabs reuse shared memory and the pixel buffers handed back to them: one
// after another, larger and smaller, and several at once, each still shows
// exactly its own area, opaque, with nothing left of what a buffer held.
TEST(PlatformGrabTest, GrabsOfAnySizeInAnyOrderAndAtOnceShowTheirArea) {
  TestWindows host({"400x300+50+60:Grabbed:22AA66"});
  const auto windows = listWindows();
  const WindowInfo* window = find(windows, host.ids()[0]);
  ASSERT_NE(window, nullptr);
  const Rect& b = window->bounds;
  const auto grabShows = [&](const Rect& area) { return grabShowsWindow(area, b, 0x22AA66); };
  const Rect whole{b.x, b.y, b.width, b.height};
  const Rect small{b.x + 13, b.y + 7, 17, 9};
  const Rect wide{b.x + 1, b.y + 200, b.width - 2, 3};
  ASSERT_TRUE(test::waitUntil([&] { return grabShows(whole); })) << "the window never showed";
  ASSERT_TRUE(grabScreen({0, 0, 1920, 1080}, ExcludedWindows::keep));
  for (const Rect& area : {small, whole, wide, small}) {
    EXPECT_TRUE(grabShows(area)) << area.x << "," << area.y << " " << area.width << "x" << area.height;
  }

  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (const Rect& area : {whole, small, wide, whole}) {
    threads.emplace_back([&, area] {
      for (int i = 0; i < 5; ++i) wrong += grabShows(area) ? 0 : 1;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The warm-up at a program's start: grabs asked for while it runs wait for
// it and still show exactly their area, and it leaves a buffer of the whole
// screen for later grabs, until the keep is let go.
TEST(PlatformGrabTest, GrabsDuringTheWarmUpShowTheirAreaAndItLeavesAWholeScreenBuffer) {
  TestWindows host({"400x300+50+60:Warmed:AA2266"});
  const auto windows = listWindows();
  const WindowInfo* window = find(windows, host.ids()[0]);
  ASSERT_NE(window, nullptr);
  const Rect& b = window->bounds;
  const auto grabShows = [&](const Rect& area) { return grabShowsWindow(area, b, 0xAA2266); };
  const Rect small{b.x + 13, b.y + 7, 17, 9};
  ASSERT_TRUE(test::waitUntil([&] { return grabShows(small); })) << "the window never showed";

  std::jthread warmUp = startGrabWarmUp();
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (const Rect& area : {Rect{b.x, b.y, b.width, b.height}, small})
    threads.emplace_back([&, area] { wrong += grabShows(area) ? 0 : 1; });
  for (auto& t : threads) t.join();
  warmUp.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(largestKeptPixelBuffer(), std::size_t{1920} * 1080 * 4);

  // Let go while idle, the keep is empty, and grabs after it (and at once
  // with a second release) make their memory again and still show their area.
  releaseKeptGrabMemory();
  EXPECT_EQ(largestKeptPixelBuffer(), 0u);
  std::thread releasing([] { releaseKeptGrabMemory(); });
  EXPECT_TRUE(grabShows(Rect{b.x, b.y, b.width, b.height}));
  releasing.join();
  EXPECT_TRUE(grabShows(small));
}

}  // namespace
}  // namespace marvokel::platform
