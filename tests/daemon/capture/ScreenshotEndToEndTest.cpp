// Screenshots and the screen freeze through the built daemon, checked with ImageMagick's compare.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include <QImage>

#include <xcb/xcb.h>

#include "common/json/Json.h"
#include "platform/CaptureExclusion.h"
#include "platform/ScreenGrab.h"
#include "platform/WindowStacking.h"
#include "platform/Windows.h"
#include "support/DaemonProcess.h"
#include "support/PrivateDisplay.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;

constexpr std::uint32_t kPattern = 0x3366CC;
constexpr std::uint32_t kCover = 0xCC3300;

std::string fmt(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour);
  return text;
}

std::string request(const std::string& id, const std::string& module, const std::string& method,
                    const Json& params = Json::object()) {
  return Json{{"id", id}, {"module", module}, {"method", method}, {"params", params}}.dump() + "\n";
}

Json ask(DaemonProcess& daemon, const std::string& module, const std::string& method, const Json& params = Json::object()) {
  static int counter = 0;
  const std::string id = "q" + std::to_string(++counter);
  daemon.write(request(id, module, method, params));
  Json answer = daemon.readJson();
  EXPECT_EQ(answer["id"], id);
  return answer;
}

platform::Rect clientBounds(std::uint32_t id) {
  for (const auto& w : platform::listWindows()) {
    if (w.id == id) return w.bounds;
  }
  throw std::runtime_error("window not listed");
}

// The checkerboard marvokel-test-windows paints, as a PNG file.
std::string patternFile(const TempTree& tree, const std::string& name, int width, int height, std::uint32_t colour) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, 0xFF000000u | checkerColour(colour, x, y));
  const std::string path = tree / name;
  if (!image.save(QString::fromStdString(path))) throw std::runtime_error("cannot write " + path);
  return path;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ImageMagick's count of differing pixels; -1 when compare could not compare.
long differingPixels(const std::string& a, const std::string& b) {
  const auto result = runProgram({"compare", "-metric", "AE", a, b, "null:"});
  if (result.code != 0 && result.code != 1) return -1;
  return std::stol(result.errors);
}

Json area(const std::string& path, const platform::Rect& r, Json extra = Json::object()) {
  Json p{{"path", path}, {"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
  for (const auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

class ScreenshotEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    daemon.expectReady();
  }
  TempTree tree;
  DaemonProcess daemon;
};

TEST_F(ScreenshotEndToEnd, AreaCaptureGivesThePatternAndLeavesOutListedWindows) {
  TestWindows fixture({"240x160+400+300:Pattern:" + fmt(kPattern)});
  const platform::Rect bounds = clientBounds(fixture.ids()[0]);
  const std::string expected = patternFile(tree, "expected.png", bounds.width, bounds.height, kPattern);
  const std::string shot = tree / "shot.png";

  const Json plain = ask(daemon, "screenshot", "capture-area", area(shot, bounds));
  EXPECT_EQ(plain["result"], (Json{{"path", shot}, {"width", bounds.width}, {"height", bounds.height}})) << plain.dump();
  EXPECT_EQ(differingPixels(shot, expected), 0);

  // A popup over the fixture, left out when listed.
  TestWindows cover({"100x80+450+340:Cover:" + fmt(kCover) + ":override"}, TestWindows::Wait::untilMapped);
  const Json excluded = area(shot, bounds, {{"excludedWindowIds", {cover.ids()[0]}}});
  // The first exclusion starts keeping window contents; the fixture's covered part is repainted into it.
  EXPECT_TRUE(waitUntil([&] {
    const Json answer = ask(daemon, "screenshot", "capture-area", excluded);
    return answer["success"] == true && differingPixels(shot, expected) == 0;
  })) << "the listed cover is still in the capture";

  ASSERT_EQ(ask(daemon, "screenshot", "capture-area", area(shot, bounds))["success"], true);
  // Not listed: exactly the cover's pixels differ from the pattern (its black squares may match).
  const long differing = differingPixels(shot, expected);
  EXPECT_GT(differing, 100 * 80 / 4);
  EXPECT_LE(differing, 100 * 80);
  QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixel(450 - bounds.x, 340 - bounds.y) & 0xFFFFFF, kCover);
}

TEST_F(ScreenshotEndToEnd, WindowCaptureGivesTheClientAreaAndAClosedWindowFails) {
  const std::string shot = tree / "window.png";
  std::uint32_t closedId = 0;
  {
    TestWindows fixture({"200x120+300+200:Window:" + fmt(kPattern)});
    closedId = fixture.ids()[0];
    const Json answer = ask(daemon, "screenshot", "capture-window", {{"path", shot}, {"windowId", closedId}});
    EXPECT_EQ(answer["result"], (Json{{"path", shot}, {"width", 200}, {"height", 120}})) << answer.dump();
    EXPECT_EQ(differingPixels(shot, patternFile(tree, "window-expected.png", 200, 120, kPattern)), 0);
  }
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& w : platform::listWindows()) {
      if (w.id == closedId) return false;
    }
    return true;
  }));
  EXPECT_EQ(ask(daemon, "screenshot", "capture-window", {{"path", shot}, {"windowId", closedId}})["error"],
            (Json{{"code", "CAPTURE_FAILED"}, {"message", "Failed to capture the window"}}));
}

// A window capture is the window's own pixels, also where another window
// covers it: live (no compositor runs, so the daemon keeps the contents for
// the grab) and from a frozen screen, whose crop would hold the cover.
TEST_F(ScreenshotEndToEnd, AWindowCaptureLeavesOutAWindowThatCoversIt) {
  TestWindows fixture({"200x120+300+200:Covered:" + fmt(kPattern)});
  TestWindows cover({"100x80+350+230:Cover:" + fmt(kCover)});
  const std::uint32_t id = fixture.ids()[0];
  const platform::Rect bounds = clientBounds(id);
  const std::string expected = patternFile(tree, "covered-expected.png", 200, 120, kPattern);
  const std::string shot = tree / "covered.png";

  Json answer = ask(daemon, "screenshot", "capture-window", {{"path", shot}, {"windowId", id}});
  EXPECT_EQ(answer["result"], (Json{{"path", shot}, {"width", 200}, {"height", 120}})) << answer.dump();
  EXPECT_EQ(differingPixels(shot, expected), 0) << "live";

  EXPECT_EQ(ask(daemon, "freeze-screen", "freeze")["result"], (Json{{"frozen", true}}));
  answer = ask(daemon, "screenshot", "capture-area", area(shot, bounds, {{"cached", true}, {"windowId", id}}));
  EXPECT_EQ(answer["result"], (Json{{"path", shot}, {"width", 200}, {"height", 120}})) << answer.dump();
  EXPECT_EQ(differingPixels(shot, expected), 0) << "frozen";
  EXPECT_EQ(ask(daemon, "freeze-screen", "release")["result"], (Json{{"frozen", false}}));
}

// On a server without the Composite extension no window's covered pixels can
// be had: a window capture shows what the screen shows over the window (the
// cover), never black, and the parts off the screen are transparent.
TEST(ScreenshotWithoutComposite, AWindowCaptureShowsWhatTheScreenShowsOverTheWindow) {
  PrivateDisplay display(640, 480, {"-extension", "Composite"});
  const std::string env = "DISPLAY=" + display.name();
  struct Case {
    const char* name;
    platform::Rect window;
    std::optional<platform::Rect> cover;
  };
  const Case cases[] = {
      {"covered", {100, 100, 200, 120}, platform::Rect{150, 130, 100, 80}},
      {"partly off the screen", {-60, 300, 100, 80}, std::nullopt},
  };
  TempTree tree;
  DaemonProcess daemon({"/usr/bin/env", env, builtProgram("marvokel-daemon")});
  daemon.expectReady();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto window_arg = [](const platform::Rect& r, const std::string& title, std::uint32_t colour) {
      return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
             std::to_string(r.y) + ":" + title + ":" + fmt(colour);
    };
    // No window manager: the windows stay where they are put, the later one in front.
    std::vector<std::string> argv{"/usr/bin/env", env, builtProgram("marvokel-test-windows"),
                                  window_arg(c.window, "Window", kPattern)};
    if (c.cover) argv.push_back(window_arg(*c.cover, "Cover", kCover));
    DaemonProcess windows(argv);
    const auto ready = windows.readLine();
    ASSERT_TRUE(ready && ready->starts_with("ready ")) << ready.value_or("no line");
    const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(ready->substr(6)));

    const std::string shot = tree / "window.png";
    const Json answer = ask(daemon, "screenshot", "capture-window", {{"path", shot}, {"windowId", id}});
    ASSERT_EQ(answer["result"], (Json{{"path", shot}, {"width", c.window.width}, {"height", c.window.height}}))
        << answer.dump();
    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    long wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const int sx = c.window.x + x, sy = c.window.y + y;
        const QRgb got = image.pixel(x, y);
        if (sx < 0 || sy < 0 || sx >= 640 || sy >= 480) {
          wrong += qAlpha(got) != 0;
        } else if (c.cover && sx >= c.cover->x && sx < c.cover->right() && sy >= c.cover->y && sy < c.cover->bottom()) {
          wrong += (got & 0xFFFFFFu) != checkerColour(kCover, sx - c.cover->x, sy - c.cover->y) || qAlpha(got) != 255;
        } else {
          wrong += (got & 0xFFFFFFu) != checkerColour(kPattern, x, y) || qAlpha(got) != 255;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the screen";
  }
}

// A daemon whose files may not grow past 1 KiB (a full disk for the PNG),
// with the signal of an oversized write ignored so the write fails instead.
std::unique_ptr<DaemonProcess> daemonWithTinyFileLimit() {
  return std::make_unique<DaemonProcess>(std::vector<std::string>{
      "/bin/bash", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\"", builtProgram("marvokel-daemon")});
}

// The answer is the fixed text; the cause goes to the daemon's log.
TEST(ScreenshotWriteFailures, TheOldFileStaysWholeAndTheLogNamesTheCause) {
  ensureApplication();
  TempTree tree;
  TestWindows fixture({"240x160+400+300:Full:" + fmt(kPattern)});
  const platform::Rect bounds = clientBounds(fixture.ids()[0]);
  const std::string shot = tree / "shot.png";
  const std::string old = "the user's earlier screenshot";
  {
    std::FILE* f = std::fopen(shot.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(old.c_str(), f);
    std::fclose(f);
  }
  auto full = daemonWithTinyFileLimit();
  full->expectReady();
  EXPECT_EQ(ask(*full, "screenshot", "capture-area", area(shot, bounds))["error"],
            (Json{{"code", "CAPTURE_FAILED"}, {"message", "Failed to capture the area"}}));
  EXPECT_EQ(readText(shot), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.root()), {}), 1) << "a temporary file is left";
  full->closeStdin();
  EXPECT_NE(full->stderrText().find("[screenshot] could not write " + shot + ": there is no space left for the file\n"),
            std::string::npos);

  DaemonProcess daemon;
  daemon.expectReady();
  const std::string cut = tree / "cut";
  EXPECT_EQ(ask(daemon, "screenshot", "capture-area", area(cut + std::string(1, '\0') + ".png", bounds))["error"],
            (Json{{"code", "INVALID_PARAMS"},
                  {"message", "path: invalid value: string \"" + cut + "\\u0000.png\", expected an absolute path"}}));
  EXPECT_FALSE(std::filesystem::exists(cut));
  EXPECT_EQ(ask(daemon, "screenshot", "capture-area", area(tree / "gone" / "x.png", bounds))["error"],
            (Json{{"code", "CAPTURE_FAILED"}, {"message", "Failed to capture the area"}}));
  daemon.closeStdin();
  const std::string log = daemon.stderrText();
  EXPECT_NE(log.find("[screenshot] could not write " + (tree / "gone" / "x.png").string() +
                     ": the folder does not exist\n"),
            std::string::npos)
      << log;
}

TEST_F(ScreenshotEndToEnd, FrozenFramesKeepTheOldPatternUntilReleased) {
  TestWindows fixture({"160x96+500+400:Freeze:" + fmt(kPattern)});
  const platform::Rect bounds = clientBounds(fixture.ids()[0]);
  const std::string before = patternFile(tree, "before.png", bounds.width, bounds.height, kPattern);
  const std::string after = patternFile(tree, "after.png", bounds.width, bounds.height, 0x11AA22);
  const std::string shot = tree / "frozen.png";

  EXPECT_EQ(ask(daemon, "freeze-screen", "prewarm")["result"], (Json{{"prewarmed", true}}));
  EXPECT_EQ(ask(daemon, "freeze-screen", "freeze")["result"], (Json{{"frozen", true}}));
  fixture.recolour(0, 0x11AA22);
  // A window mapped after the freeze lies above the covers: a live capture shows it, so
  // only a crop of the frozen frames can match the old pattern.
  {
    TestWindows late({"60x40+520+420:Late:" + fmt(kCover) + ":override"}, TestWindows::Wait::untilMapped);
    EXPECT_TRUE(waitUntil([&] {
      return ask(daemon, "screenshot", "capture-area", area(shot, bounds))["success"] == true &&
             differingPixels(shot, before) > 0;
    })) << "the late window is not on screen";
    ASSERT_EQ(ask(daemon, "screenshot", "capture-area", area(shot, bounds, {{"cached", true}}))["success"], true);
    EXPECT_EQ(differingPixels(shot, before), 0);
  }

  EXPECT_EQ(ask(daemon, "freeze-screen", "release")["result"], (Json{{"frozen", false}}));
  EXPECT_EQ(ask(daemon, "freeze-screen", "release")["result"], (Json{{"frozen", false}}));
  ASSERT_EQ(ask(daemon, "screenshot", "capture-area", area(shot, bounds, {{"cached", true}}))["success"], true);
  EXPECT_EQ(differingPixels(shot, after), 0);
}

// Space ends a freeze only when "watchSpaceKey" is true; other keys never do.
TEST_F(ScreenshotEndToEnd, SpaceEndsOnlyAFreezeThatWatchesIt) {
  TestWindows fixture({"160x96+500+400:Space:" + fmt(kPattern)});
  const platform::Rect bounds = clientBounds(fixture.ids()[0]);
  const std::string frozen = patternFile(tree, "space-frozen.png", bounds.width, bounds.height, kPattern);
  const std::string live = patternFile(tree, "space-live.png", bounds.width, bounds.height, 0x11AA22);
  const std::string shot = tree / "space.png";
  auto cachedShows = [&](const std::string& expected) {
    const Json answer = ask(daemon, "screenshot", "capture-area", area(shot, bounds, {{"cached", true}}));
    return answer["success"] == true && differingPixels(shot, expected) == 0;
  };
  auto press = [](const std::string& key) { return runProgram({"xdotool", "key", key}).code == 0; };

  struct Case {
    Json watch;
    bool spaceEnds;
  };
  for (const auto& [watch, spaceEnds] : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE("watchSpaceKey " + watch.dump());
    fixture.recolour(0, kPattern);
    ASSERT_EQ(ask(daemon, "freeze-screen", "freeze", {{"watchSpaceKey", watch}})["result"], (Json{{"frozen", true}}));
    fixture.recolour(0, 0x11AA22);

    ASSERT_TRUE(press("x"));
    EXPECT_TRUE(cachedShows(frozen)) << "another key ended the freeze";
    ASSERT_TRUE(press("space"));
    if (spaceEnds) {
      EXPECT_TRUE(waitUntil([&] { return cachedShows(live); })) << "Space did not end the freeze";
    } else {
      EXPECT_TRUE(cachedShows(frozen)) << "Space ended a freeze that does not watch it";
    }
    EXPECT_EQ(ask(daemon, "freeze-screen", "release")["result"], (Json{{"frozen", false}}));
    EXPECT_TRUE(cachedShows(live));
  }
}

TEST_F(ScreenshotEndToEnd, EachDisplayIsFrozenAndACachedAreaJoinsTheirFrames) {
  TestMonitors monitors({{"left", {0, 0, 960, 1080}}, {"right", {960, 0, 960, 1080}}});
  TestWindows fixture({"240x160+840+600:Joined:" + fmt(kPattern)});
  const platform::Rect bounds = clientBounds(fixture.ids()[0]);
  ASSERT_LT(bounds.x, 960);
  ASSERT_GT(bounds.right(), 960);
  const std::string before = patternFile(tree, "joined.png", bounds.width, bounds.height, kPattern);
  const std::string shot = tree / "joined-shot.png";

  ASSERT_EQ(ask(daemon, "freeze-screen", "freeze")["result"], (Json{{"frozen", true}}));
  fixture.recolour(0, 0x11AA22);
  const Json answer = ask(daemon, "screenshot", "capture-area", area(shot, bounds, {{"cached", true}}));
  EXPECT_EQ(answer["result"], (Json{{"path", shot}, {"width", bounds.width}, {"height", bounds.height}}));
  EXPECT_EQ(differingPixels(shot, before), 0);
  EXPECT_EQ(ask(daemon, "freeze-screen", "release")["result"], (Json{{"frozen", false}}));
}

TEST_F(ScreenshotEndToEnd, AnAreaAcrossTwoDisplaysIsComposedFromTheWindowList) {
  TestMonitors monitors({{"left", {0, 0, 960, 1080}}, {"right", {960, 0, 960, 1080}}});
  TestWindows fixture({"240x160+840+300:Across:" + fmt(kPattern)});
  const platform::Rect bounds = clientBounds(fixture.ids()[0]);
  ASSERT_LT(bounds.x, 960);
  ASSERT_GT(bounds.right(), 960);
  TestWindows cover({"100x80+900+340:Cover:" + fmt(kCover) + ":override"}, TestWindows::Wait::untilMapped);
  const std::string expected = patternFile(tree, "across.png", bounds.width, bounds.height, kPattern);
  const std::string shot = tree / "across-shot.png";
  EXPECT_TRUE(waitUntil([&] {
    const Json answer =
        ask(daemon, "screenshot", "capture-area", area(shot, bounds, {{"excludedWindowIds", {cover.ids()[0]}}}));
    return answer["success"] == true && differingPixels(shot, expected) == 0;
  })) << "the listed cover is still in the capture";
}

TEST_F(ScreenshotEndToEnd, FreezeCoversStayBelowWindowsMarkedForExclusion) {
  // Window contents kept from the start, so the fixture's part beneath the popup is there to freeze.
  ASSERT_TRUE(platform::keepWindowContents());
  TestWindows fixture({"200x150+600+500:Beneath:" + fmt(kPattern)});
  TestWindows popup({"80x60+640+540:Popup:" + fmt(kCover) + ":override"}, TestWindows::Wait::untilMapped);
  const platform::Rect popupArea{640, 540, 80, 60};
  // Marked by this process, as the app marks its overlay windows.
  platform::excludeFromCapture(popup.ids()[0]);
  auto shows = [&](std::uint32_t colour, int ox, int oy) {
    auto grab = platform::grabScreen(popupArea, platform::ExcludedWindows::keep);
    if (!grab) return false;
    for (int y = 0; y < grab->height; ++y)
      for (int x = 0; x < grab->width; ++x) {
        if (rgbAt(*grab, x, y) != checkerColour(colour, x + ox, y + oy)) return false;
      }
    return true;
  };
  ASSERT_TRUE(shows(kCover, 0, 0));
  const platform::Rect beneath = clientBounds(fixture.ids()[0]);
  ASSERT_EQ(ask(daemon, "freeze-screen", "freeze")["result"], (Json{{"frozen", true}}));
  // The popup, repainted now, is seen: it stays above the cover.
  popup.recolour(0, 0x2244EE);
  EXPECT_TRUE(waitUntil([&] { return shows(0x2244EE, 0, 0); })) << "the cover hides the marked popup";
  platform::includeInCapture(popup.ids()[0]);
  platform::unmapNow(popup.ids()[0]);
  EXPECT_TRUE(waitUntil([&] { return shows(kPattern, popupArea.x - beneath.x, popupArea.y - beneath.y); }))
      << "the cover does not show the frozen fixture";
  ASSERT_EQ(ask(daemon, "freeze-screen", "release")["result"], (Json{{"frozen", false}}));
}

// The shown override-redirect windows of process `pid` that cover the whole screen.
std::vector<std::uint32_t> coversOf(pid_t pid) {
  std::vector<std::uint32_t> covers;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const char name[] = "_NET_WM_PID";
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr), &std::free);
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr), &std::free);
  for (int i = 0; atom && tree && i < xcb_query_tree_children_length(tree.get()); ++i) {
    const xcb_window_t window = xcb_query_tree_children(tree.get())[i];
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> owner(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!attributes || !geometry || !owner || xcb_get_property_value_length(owner.get()) != 4) continue;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE || !attributes->override_redirect) continue;
    if (*static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) != static_cast<std::uint32_t>(pid))
      continue;
    if (geometry->width == screen->width_in_pixels && geometry->height == screen->height_in_pixels)
      covers.push_back(window);
  }
  xcb_disconnect(c);
  return covers;
}

// A freeze shows the cover window of the last one again (the window is made
// once), always with its own picture, and the release takes it off the screen.
TEST_F(ScreenshotEndToEnd, EachFreezeShowsItsOwnPictureInTheCoverOfTheLast) {
  TestWindows fixture({"160x96+500+400:Kept:" + fmt(kPattern)});
  const platform::Rect bounds = clientBounds(fixture.ids()[0]);
  auto shows = [&](std::uint32_t colour) {
    auto grab = platform::grabScreen(bounds, platform::ExcludedWindows::keep);
    if (!grab) return false;
    for (int y = 0; y < grab->height; ++y)
      for (int x = 0; x < grab->width; ++x)
        if (rgbAt(*grab, x, y) != checkerColour(colour, x, y)) return false;
    return true;
  };
  ASSERT_EQ(ask(daemon, "freeze-screen", "prewarm")["result"], (Json{{"prewarmed", true}}));

  std::vector<std::uint32_t> first;
  for (const std::uint32_t colour : {kPattern, 0x11AA22u, 0x8844EEu}) {
    SCOPED_TRACE(fmt(colour));
    fixture.recolour(0, colour);
    ASSERT_TRUE(waitUntil([&] { return shows(colour); }));
    ASSERT_EQ(ask(daemon, "freeze-screen", "freeze")["result"], (Json{{"frozen", true}}));
    const auto covers = coversOf(daemon.pid());
    ASSERT_EQ(covers.size(), 1u);
    if (first.empty()) first = covers;
    EXPECT_EQ(covers, first) << "a new cover was made";
    // Repainted beneath the cover: only the frozen picture is seen.
    fixture.recolour(0, 0xCC3300);
    EXPECT_TRUE(waitUntil([&] { return shows(colour); })) << "the cover shows another picture";
    ASSERT_EQ(ask(daemon, "freeze-screen", "release")["result"], (Json{{"frozen", false}}));
    EXPECT_TRUE(coversOf(daemon.pid()).empty());
    EXPECT_TRUE(waitUntil([&] { return shows(0xCC3300); })) << "the cover is still on screen";
  }
}

TEST(FreezeTimingEndToEnd, OneLinePerFreezeOnlyWhenAsked) {
  for (const bool asked : {true, false}) {
    ScopedEnv timing("MARVOKEL_CAPTURE_TIMING", asked ? std::optional<std::string>("") : std::nullopt);
    DaemonProcess daemon;
    daemon.expectReady();
    EXPECT_EQ(ask(daemon, "freeze-screen", "freeze", {{"watchSpaceKey", false}})["result"], (Json{{"frozen", true}}));
    EXPECT_EQ(ask(daemon, "freeze-screen", "release")["result"], (Json{{"frozen", false}}));
    daemon.closeStdin();
    ASSERT_TRUE(daemon.waitExit());
    const std::string errors = daemon.stderrText();
    const std::regex line(R"(\[freeze-timing\] capture=[0-9.e+-]+s present=[0-9.e+-]+s total=[0-9.e+-]+s displays=1\n)");
    EXPECT_EQ(std::regex_search(errors, line), asked) << errors;
    EXPECT_EQ(errors.find("[freeze-timing]") != std::string::npos, asked) << errors;
  }
}

}  // namespace
}  // namespace marvokel::test
