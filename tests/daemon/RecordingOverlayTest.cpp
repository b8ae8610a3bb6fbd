#include "daemon/recording/RecordingOverlayModule.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "common/process/ChildProcess.h"
#include "platform/Displays.h"
#include "platform/ScreenGrab.h"
#include "platform/Windows.h"
#include "support/RecordingLineWriter.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using protocol::Params;

TEST(RecordingOverlayParamsTest, AreaAndWindowIdValidation) {
  const auto params = [](Json json) {
    Params p;
    for (const auto& [k, v] : json.items()) p[k] = v;
    return std::optional<Params>(p);
  };
  const char* const area = "show requires x, y, width, height";
  EXPECT_EQ(overlayArea(params({{"x", 1}, {"y", 2}, {"width", 3}})).error(), area);
  EXPECT_EQ(overlayArea(params({{"x", "1"}, {"y", 2}, {"width", 3}, {"height", 4}})).error(), area);
  EXPECT_EQ(overlayArea(std::nullopt).error(), area);
  EXPECT_EQ(overlayArea(params({{"x", 1}, {"y", 2}, {"width", 3}, {"height", -4}})).error(),
            "height: invalid value: integer `-4`, expected an integer from 1 to 2147483647");
  const auto fractional = overlayArea(params({{"x", 10.9}, {"y", -2.5}, {"width", 3}, {"height", 4}}));
  ASSERT_TRUE(fractional);
  EXPECT_EQ(fractional->x, 10);
  EXPECT_EQ(fractional->y, -2);

  const char* const window = "showWindow requires windowId";
  for (const Json& id : {Json(0), Json(-1), Json(4294967296), Json("5"), Json(nullptr)}) {
    EXPECT_EQ(highlightRequest(params({{"windowId", id}})).error(), window) << id.dump();
  }
  EXPECT_EQ(highlightRequest(params({{"windowId", 4294967295}}))->windowId, 4294967295u);
  EXPECT_EQ(highlightRequest(params({{"windowId", 1}, {"color", "#ff0000"}}))->color, QColor(255, 0, 0));
  EXPECT_EQ(highlightRequest(params({{"windowId", 1}}))->color, RecordingOverlayModule::highlightFallback);
  EXPECT_EQ(highlightRequest(params({{"windowId", 1}, {"color", "red"}})).error(),
            R"(color: invalid value: string "red", expected a colour of six hexadecimal digits after "#")");
  EXPECT_EQ(highlightRequest(params({{"windowId", 1}, {"color", 3}})).error(),
            "color: invalid type: integer `3`, expected a string");
}

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

class RecordingOverlayDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::ensureApplication(); }

  Json call(const std::string& method, const Params& params, const std::string& id) {
    module.handle(method, params, id);
    return answer(id);
  }

  Json answer(const std::string& id) {
    Json found;
    EXPECT_TRUE(test::waitUntil([&] {
      for (const auto& line : out.lines()) {
        const Json parsed = json::parse_strict(line).value();
        if (parsed.value("id", "") == id) {
          found = parsed;
          return true;
        }
      }
      return false;
    })) << id;
    return found;
  }

  std::vector<Json> events() const {
    std::vector<Json> found;
    for (const auto& line : out.lines()) {
      const Json parsed = json::parse_strict(line).value();
      if (parsed.contains("event")) found.push_back(parsed);
    }
    return found;
  }

  static platform::Rect outerBounds(std::uint32_t id) {
    for (const auto& window : platform::listWindows()) {
      if (window.id == id) return window.outerBounds();
    }
    return {};
  }

  static Json visible(const std::string& id, bool value) {
    return Json{{"id", id}, {"success", true}, {"result", {{"visible", value}}}};
  }

  RecordingCaptureWindowRegistry registry;
  test::RecordingLineWriter out;
  RecordingOverlayModule module{out, registry};
};

TEST_F(RecordingOverlayDesktopTest, AreaOverlayDimsOutsideTheAreaOnlyAndStaysOutOfOurGrabs) {
  test::Compositor compositor;
  ASSERT_TRUE(compositor.running());
  test::TestWindows target({"600x400+300+200:Target:E0C040"});
  const platform::Rect probe{300, 150, 700, 500};
  const auto before = platform::grabScreen(probe, platform::ExcludedWindows::keep);
  ASSERT_TRUE(before);

  // The area covers part of the target window.
  const Params area{{"x", Json(500)}, {"y", Json(300)}, {"width", Json(200)}, {"height", Json(150)}};
  EXPECT_EQ(call("show", area, "s1"), visible("s1", true));
  ASSERT_EQ(module.windows().size(), platform::listDisplays().size());

  // Inside (600, 350) unchanged; outside (400, 400) at about half.
  const auto at = [&](const platform::RgbaImage& image, int x, int y) { return test::rgbAt(image, x - probe.x, y - probe.y); };
  const auto halved = [&](const platform::RgbaImage& image, int x, int y) {
    for (const int shift : {16, 8, 0}) {
      if (std::abs(channel(at(image, x, y), shift) - channel(at(*before, x, y), shift) / 2.0) > 3) return false;
    }
    return true;
  };
  const std::vector<std::pair<int, int>> outside{{400, 400}, {850, 250}, {600, 550}};
  // The compositor takes a moment to blend the new windows in.
  std::optional<platform::RgbaImage> shown;
  ASSERT_TRUE(test::waitUntil([&] {
    auto grab = platform::grabScreen(probe, platform::ExcludedWindows::keep);
    if (!grab) return false;
    shown = std::move(*grab);
    return std::all_of(outside.begin(), outside.end(), [&](const auto& p) { return halved(*shown, p.first, p.second); });
  })) << "outside the area: " << std::hex << at(*shown, 400, 400) << " was " << at(*before, 400, 400);
  EXPECT_EQ(at(*shown, 600, 350), at(*before, 600, 350));
  // Our own grabs leave the overlay out.
  const auto leftOut = platform::grabScreen(probe);
  ASSERT_TRUE(leftOut);
  EXPECT_EQ(at(*leftOut, 400, 400), at(*before, 400, 400));

  EXPECT_EQ(call("hide", {}, "h1"), visible("h1", false));
  EXPECT_TRUE(module.windows().empty());
  EXPECT_TRUE(registry.currentWindowIDs().empty());
}

// Without a compositor a dimming could only be opaque black over the rest of
// the desktop (and the recording controls): the area gets a frame just
// outside it instead, and everything else stays as it was. The test desktop
// runs no compositor unless a test starts one.
TEST_F(RecordingOverlayDesktopTest, WithoutACompositorTheAreaIsFramedAndTheDesktopStaysVisible) {
  test::TestWindows target({"600x400+300+200:Target:E0C040"});
  const platform::Rect probe{300, 150, 700, 500};
  const auto before = platform::grabScreen(probe, platform::ExcludedWindows::keep);
  ASSERT_TRUE(before);

  const Params area{{"x", Json(500)}, {"y", Json(300)}, {"width", Json(200)}, {"height", Json(150)}};
  EXPECT_EQ(call("show", area, "s1"), visible("s1", true));
  const auto at = [&](const platform::RgbaImage& image, int x, int y) { return test::rgbAt(image, x - probe.x, y - probe.y); };
  // The frame: the rows and columns right outside the area.
  const std::vector<std::pair<int, int>> frame{{499, 350}, {700, 350}, {600, 299}, {600, 450}, {498, 298}};
  std::optional<platform::RgbaImage> shown;
  ASSERT_TRUE(test::waitUntil([&] {
    auto grab = platform::grabScreen(probe, platform::ExcludedWindows::keep);
    if (!grab) return false;
    shown = std::move(*grab);
    return std::all_of(frame.begin(), frame.end(), [&](const auto& p) { return at(*shown, p.first, p.second) == 0u; });
  })) << "no frame around the area";
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{600, 350}, {400, 400}, {850, 250}, {600, 550}, {495, 350}})
    EXPECT_EQ(at(*shown, x, y), at(*before, x, y)) << x << "," << y;

  EXPECT_EQ(call("hide", {}, "h1"), visible("h1", false));
}

TEST_F(RecordingOverlayDesktopTest, OutlineFollowsItsWindowAndReportsItsEnd) {
  auto target = std::make_unique<test::TestWindows>(std::vector<std::string>{"300x200+200+200:Target:40A0E0"});
  const std::uint32_t id = target->ids().front();
  EXPECT_EQ(call("showWindow", {{"windowId", Json(id)}, {"color", Json("#FF0000")}}, "w1"), visible("w1", true));
  ASSERT_NE(module.highlightWindow(), nullptr);
  EXPECT_TRUE(module.tracking());
  const auto expected = [&] {
    const platform::Rect b = outerBounds(id);
    return QRect(b.x - 2, b.y - 2, b.width + 4, b.height + 4);
  };
  EXPECT_EQ(module.highlightWindow()->geometry(), expected());
  EXPECT_EQ(module.highlightWindow()->windowOpacity(), 1.0);

  ASSERT_EQ(test::runProgram({"xdotool", "windowmove", std::to_string(id), "500", "300"}).code, 0);
  const platform::Rect old = outerBounds(id);
  ASSERT_TRUE(test::waitUntil([&] { return !(outerBounds(id) == old) || outerBounds(id).x >= 500; }));
  const auto moved = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::waitUntil([&] { return module.highlightWindow()->geometry() == expected(); }));
  // One timer period nominally; slack for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - moved, std::chrono::milliseconds(500));

  // Minimised: the outline goes transparent but stays; back on screen: visible again.
  ASSERT_EQ(test::runProgram({"xdotool", "windowminimize", std::to_string(id)}).code, 0);
  ASSERT_TRUE(test::waitUntil([&] { return module.highlightWindow()->windowOpacity() == 0.0; }));
  EXPECT_TRUE(module.tracking());
  ASSERT_EQ(test::runProgram({"xdotool", "windowactivate", std::to_string(id)}).code, 0);
  ASSERT_TRUE(test::waitUntil([&] { return module.highlightWindow()->windowOpacity() == 1.0; }));
  EXPECT_TRUE(events().empty());

  target.reset();
  ASSERT_TRUE(test::waitUntil([&] { return !events().empty(); }));
  EXPECT_EQ(events(), std::vector<Json>{(Json{{"event", "recording-overlay:target-closed"}, {"data", {{"windowId", id}}}})});
  EXPECT_FALSE(module.tracking());
  ASSERT_NE(module.highlightWindow(), nullptr) << "the orphaned outline stays until the next request";
  EXPECT_EQ(module.highlightWindow()->windowOpacity(), 0.0);

  // A window that no longer exists: the event, then not visible.
  out.clear();
  EXPECT_EQ(call("showWindow", {{"windowId", Json(id)}}, "w2"), visible("w2", false));
  EXPECT_EQ(events().size(), 1u);
  EXPECT_EQ(module.highlightWindow(), nullptr);
}

TEST_F(RecordingOverlayDesktopTest, ASupersededRequestAnswersNotVisibleAndLeavesTheNewerWindows) {
  // A screenshot in progress holds both presentations back.
  registry.beginScreenshot();
  module.handle("show", Params{{"x", Json(0)}, {"y", Json(0)}, {"width", Json(10)}, {"height", Json(10)}}, "a");
  ASSERT_TRUE(test::waitUntil([&] { return !module.windows().empty(); }));
  const auto first = module.windows();
  module.handle("show", Params{{"x", Json(5)}, {"y", Json(5)}, {"width", Json(10)}, {"height", Json(10)}}, "b");
  ASSERT_TRUE(test::waitUntil([&] { return !module.windows().empty() && module.windows() != first; }));
  EXPECT_TRUE(out.lines().empty());
  registry.finishScreenshot();
  EXPECT_EQ(answer("a"), visible("a", false));
  EXPECT_EQ(answer("b"), visible("b", true));
  EXPECT_EQ(registry.currentWindowIDs().size(), module.windows().size());
  for (const auto& window : first) EXPECT_FALSE(window->isVisible());
}

TEST_F(RecordingOverlayDesktopTest, AFailedFilterPushFailsTheRequestAndRemovesItsWindows) {
  // A running recording whose stream cannot take the new windows.
  registry.setFilterUpdater(std::nullopt, [](std::vector<std::uint32_t> ids,
                                             RecordingCaptureWindowRegistry::FailableContinuation finish) {
    finish(RecordingCaptureFilterError::unavailableWindows(std::move(ids)).description());
  });
  const Json failed =
      call("show", Params{{"x", Json(0)}, {"y", Json(0)}, {"width", Json(10)}, {"height", Json(10)}}, "f");
  EXPECT_EQ(failed["error"]["code"], "CAPTURE_ERROR") << failed.dump();
  EXPECT_TRUE(failed["error"]["message"].get<std::string>().starts_with(
      "The screen capture could not resolve recording window IDs: "))
      << failed.dump();
  EXPECT_TRUE(module.windows().empty());
  EXPECT_TRUE(registry.currentWindowIDs().empty());
  registry.setFilterUpdater();
}

}  // namespace
}  // namespace marvokel::daemon
