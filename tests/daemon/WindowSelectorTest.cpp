#include "daemon/window_selector/WindowSelectorModule.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "daemon/panels/FloatingPanel.h"
#include "support/RecordingLineWriter.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using platform::WindowInfo;
using platform::WindowType;

WindowInfo window(std::uint32_t id, platform::Rect bounds, std::string title = "T", std::string owner = "App",
                  std::optional<std::int64_t> pid = 7) {
  WindowInfo w;
  w.id = id;
  w.bounds = bounds;
  w.title = std::move(title);
  w.ownerName = std::move(owner);
  w.ownerPid = pid;
  w.viewable = true;
  return w;
}

TEST(WindowSelectorPickTest, KeepsOnlyWindowsAUserCouldPick) {
  constexpr pid_t self = 99;
  std::vector<WindowInfo> all;
  all.push_back(window(1, {10, 20, 300, 200}, "Editor", "Writer", 7));
  all.push_back(window(2, {0, 0, 49, 100}));  // too narrow
  all.push_back(window(3, {0, 0, 100, 49}));  // too low
  all.push_back(window(4, {-5, 3, 50, 50}, "", "Viewer", 8));  // exactly the minimum; untitled
  all.push_back(window(5, {0, 0, 400, 400}, "Mine", "marvokel", self));
  all.push_back(window(6, {0, 0, 400, 400}, "", "", 9));  // no title, no owner
  all.push_back(window(7, {0, 0, 400, 400}, "No owner", "X", std::nullopt));
  auto& minimised = all.emplace_back(window(8, {0, 0, 400, 400}));
  minimised.hidden = true;
  auto& unmapped = all.emplace_back(window(9, {0, 0, 400, 400}));
  unmapped.viewable = false;
  auto& elsewhere = all.emplace_back(window(10, {0, 0, 400, 400}));
  elsewhere.onCurrentDesktop = false;
  auto& desktop = all.emplace_back(window(11, {0, 0, 1920, 1080}));
  desktop.type = WindowType::desktop;
  auto& dock = all.emplace_back(window(12, {0, 0, 1920, 60}));
  dock.type = WindowType::dock;
  auto& popup = all.emplace_back(window(13, {0, 0, 200, 200}));
  popup.overrideRedirect = true;
  auto& dialog = all.emplace_back(window(14, {1, 2, 60, 60}, "Save", "Writer", 7));
  dialog.type = WindowType::dialog;

  const auto picked = selectWindows(all, self);
  const std::vector<WindowSelectorInfo> expected{
      {1, "Editor", "Writer", 7, {10, 20, 300, 200}},
      {4, "Viewer", "Viewer", 8, {-5, 3, 50, 50}},
      {6, "Unknown", "Unknown", 9, {0, 0, 400, 400}},
      {14, "Save", "Writer", 7, {1, 2, 60, 60}},
  };
  EXPECT_EQ(picked, expected);

  EXPECT_EQ(windowListResult(picked).dump(),
            R"({"windows":[{"windowId":1,"title":"Editor","ownerName":"Writer","ownerPid":7,)"
            R"("bounds":{"x":10,"y":20,"width":300,"height":200}},)"
            R"({"windowId":4,"title":"Viewer","ownerName":"Viewer","ownerPid":8,"bounds":{"x":-5,"y":3,"width":50,"height":50}},)"
            R"({"windowId":6,"title":"Unknown","ownerName":"Unknown","ownerPid":9,"bounds":{"x":0,"y":0,"width":400,"height":400}},)"
            R"({"windowId":14,"title":"Save","ownerName":"Writer","ownerPid":7,"bounds":{"x":1,"y":2,"width":60,"height":60}}]})");
}

TEST(WindowSelectorModuleTest, ListsOtherApplicationsWindowsOnTheDesktopButNeverOurPanels) {
  test::ensureApplication();
  test::TestWindows host({"49x100+100+100:Narrow:111111", "50x50+200+100:Square:222222", "120x90+300+100::333333"});
  FloatingPanel panel(QRect(100, 300, 200, 200));
  panel.show();
  ASSERT_TRUE(test::waitUntil([&] {
    for (const auto& w : platform::listWindows()) {
      if (w.id == panel.winId()) return w.viewable;
    }
    return false;
  }));

  test::RecordingLineWriter out;
  WindowSelectorModule module(out);
  module.handle("list", std::nullopt, "w1");
  const Json line = out.single();
  ASSERT_EQ(line["id"], "w1");
  ASSERT_EQ(line["success"], true);
  const Json& windows = line["result"]["windows"];

  const auto& ids = host.ids();
  std::vector<std::int64_t> listed;
  for (const Json& w : windows) {
    listed.push_back(w["windowId"].get<std::int64_t>());
    EXPECT_NE(w["windowId"], static_cast<std::int64_t>(panel.winId()));
    EXPECT_NE(w["ownerPid"], static_cast<std::int64_t>(getpid()));
    for (const char* key : {"x", "y", "width", "height"}) EXPECT_TRUE(w["bounds"][key].is_number_integer());
  }
  // Front first: the untitled window was mapped last; the 49-wide one is left out.
  const std::vector<std::int64_t> ours{ids[2], ids[1]};
  std::vector<std::int64_t> seen;
  for (std::int64_t id : listed) {
    if (id == ids[0] || id == ids[1] || id == ids[2]) seen.push_back(id);
  }
  EXPECT_EQ(seen, ours);
  for (const Json& w : windows) {
    if (w["windowId"] == ids[2]) {
      EXPECT_EQ(w["title"], "MarvokelTestWindows");
      EXPECT_EQ(w["ownerName"], "MarvokelTestWindows");
      EXPECT_EQ(w["ownerPid"], host.pid());
      EXPECT_EQ(w["bounds"]["width"], 120);
      EXPECT_EQ(w["bounds"]["height"], 90);
    }
    if (w["windowId"] == ids[1]) {
      EXPECT_EQ(w["title"], "Square");
    }
  }

  out.clear();
  module.handle("List", std::nullopt, "w2");
  EXPECT_EQ(out.single()["error"], (Json{{"code", "METHOD_NOT_FOUND"}, {"message", "Unknown method: List"}}));
}

}  // namespace
}  // namespace marvokel::daemon
