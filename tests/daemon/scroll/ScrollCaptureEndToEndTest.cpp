// Scroll capture through the built daemon on the test desktop, against a
// scrollable page in another process: XTest wheel clicks scroll it, frames
// come from the screen, and the stitched PNG must be the page itself.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>

#include <QImage>

#include "common/json/Json.h"
#include "platform/ScreenGrab.h"
#include "support/DaemonProcess.h"
#include "support/KeyGrabber.h"
#include "support/ScrollPageFixture.h"
#include "support/TempTree.h"
#include "support/TestDesktop.h"

namespace marvokel::test {
namespace {

using json::Json;

constexpr platform::Rect kView{200, 150, 400, 300};
constexpr int kHeader = 20, kContent = 1200, kFooter = 24, kSeed = 77, kRowsPerClick = 40;

QImage toImage(const platform::RgbaImage& grab) {
  return QImage(grab.pixels.data(), grab.width, grab.height, grab.width * 4, QImage::Format_RGBA8888)
      .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

// marvokel-test-scroll-page showing the page at kView; gone when dropped.
class PageWindow {
 public:
  PageWindow()
      : host_({builtProgram("marvokel-test-scroll-page"),
               std::to_string(kView.width) + "x" + std::to_string(kView.height) + "+" + std::to_string(kView.x) + "+" +
                   std::to_string(kView.y),
               std::to_string(kHeader), std::to_string(kContent), std::to_string(kFooter), std::to_string(kSeed),
               std::to_string(kRowsPerClick)}),
        page_(makeScrollPage(kView.width, kHeader, kContent, kFooter, kSeed)) {
    const auto line = host_.readLine();
    if (!line || !line->starts_with("ready")) throw std::runtime_error("the scroll page did not come up");
    // Ready once the screen shows the top of the page.
    const QImage top = page_.frame(0, kView.height);
    const bool shown = waitUntil([&] {
      const auto grab = platform::grabScreen(kView, platform::ExcludedWindows::keep);
      return grab && toImage(*grab) == top;
    });
    if (!shown) throw std::runtime_error("the scroll page is not on screen");
  }
  const ScrollPage& page() const { return page_; }

 private:
  DaemonProcess host_;
  ScrollPage page_;
};

class ScrollDaemon {
 public:
  ScrollDaemon() { daemon.expectReady(); }

  std::string send(const std::string& method, const Json& params = Json::object()) {
    const std::string id = "s" + std::to_string(++next_);
    daemon.write(Json{{"id", id}, {"module", "scroll-capture"}, {"method", method}, {"params", params}}.dump() + "\n");
    return id;
  }
  // Reads lines until `done` accepts one; every line read is kept. A miss
  // names what was awaited and what came meanwhile, so that a rare failure
  // says which step the daemon did not take.
  Json readUntil(const std::string& what, const std::function<bool(const Json&)>& done,
                 std::chrono::milliseconds wait = std::chrono::seconds(30)) {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + wait;
    const std::size_t before = seen.size();
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      const auto line = daemon.readLine(left);
      if (!line) {
        ended = std::chrono::steady_clock::now() < deadline;
        break;
      }
      Json parsed = Json::parse(*line);
      seen.push_back(parsed);
      if (done(parsed)) return parsed;
    }
    std::string meanwhile;
    for (std::size_t i = before; i < seen.size(); ++i) meanwhile += "\n  " + seen[i].dump().substr(0, 200);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ADD_FAILURE() << "the daemon did not send " << what << (ended ? " (its output ended)" : "") << " within "
                  << waited.count() << " ms; it sent meanwhile:" << (meanwhile.empty() ? " nothing" : meanwhile)
                  << "\nits errors: " << daemon.stderrText(std::chrono::milliseconds(200));
    return nullptr;
  }
  Json call(const std::string& method, const Json& params = Json::object()) {
    const std::string id = send(method, params);
    return readUntil("the answer to " + method,
                     [&](const Json& line) { return line.contains("id") && line["id"] == id; });
  }
  Json event(const std::string& name) {
    return readUntil("the event " + name,
                     [&](const Json& line) { return line.value("event", "") == "scroll-capture:" + name; });
  }
  std::vector<Json> seenEvents(const std::string& name) const {
    std::vector<Json> found;
    for (const auto& line : seen) {
      if (line.value("event", "") == "scroll-capture:" + name) found.push_back(line);
    }
    return found;
  }

  DaemonProcess daemon;
  std::vector<Json> seen;

 private:
  int next_ = 0;
};

Json viewArea(Json extra = Json::object()) {
  Json params{{"x", kView.x}, {"y", kView.y}, {"width", kView.width}, {"height", kView.height}};
  for (const auto& [key, value] : extra.items()) params[key] = value;
  return params;
}

std::uint32_t screenPixel(int x, int y) {
  const auto grab = platform::grabScreen({x, y, 1, 1}, platform::ExcludedWindows::keep);
  return grab ? rgbAt(*grab, 0, 0) : 0xFFFFFFFF;
}

// A shown window paints when its expose arrives, a moment after the daemon answers.
bool screenTurns(int x, int y, std::uint32_t rgb) {
  return waitUntil([&] { return screenPixel(x, y) == rgb; });
}

TEST(ScrollCaptureEndToEnd, AutoScrollToTheEndStitchesThePageIntoOnePng) {
  ensureApplication();
  PageWindow window;
  ScrollDaemon daemon;
  TempTree tree;

  EXPECT_EQ(daemon.call("start", viewArea({{"boundaryOnly", true}}))["result"], (Json{{"started", true}}));
  EXPECT_EQ(daemon.event("started")["data"]["width"], kView.width);
  // The boundary is drawn just outside the area, in blue.
  EXPECT_TRUE(screenTurns(kView.x - 1, kView.y + 10, 0x007AFFu));

  EXPECT_EQ(daemon.call("startAutoScroll")["result"], (Json{{"autoScrolling", true}}));
  const Json ended = daemon.event("scroll-ended");
  // 944 document rows at 160 rows a frame (four clicks of 40): seven frames,
  // then the page stops moving.
  EXPECT_EQ(ended["data"], (Json{{"reason", "duplicate"}, {"frameCount", 7}}));
  EXPECT_FALSE(daemon.seenEvents("frame").empty());

  const std::string path = tree / "page.png";
  const Json finished = daemon.call("finish", Json{{"outputPath", path}});
  ASSERT_FALSE(finished.is_null());
  EXPECT_EQ(finished["result"], (Json{{"success", true},
                                      {"outputPath", path},
                                      {"width", kView.width},
                                      {"height", kHeader + kContent + kFooter},
                                      {"frameCount", 7}}));
  const QImage stitched = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(stitched, window.page().whole());
  // The session's windows are gone with it.
  EXPECT_NE(screenPixel(kView.x - 1, kView.y + 10), 0x007AFFu);
}

TEST(ScrollCaptureEndToEnd, CancelEndsTheSessionAndItsBoundary) {
  ensureApplication();
  ScrollDaemon daemon;
  const Json area{{"x", 300}, {"y", 300}, {"width", 200}, {"height", 100}, {"boundaryOnly", true}};
  daemon.call("start", area);
  EXPECT_TRUE(screenTurns(299, 350, 0x007AFFu));
  EXPECT_EQ(daemon.call("cancel")["result"], (Json{{"cancelled", true}}));
  EXPECT_EQ(daemon.seenEvents("cancelled").size(), 1u);
  EXPECT_NE(screenPixel(299, 350), 0x007AFFu);
  EXPECT_EQ(daemon.call("finish", Json{{"outputPath", "/nonexistent/x.png"}})["error"]["code"], "NOT_CAPTURING");
  EXPECT_EQ(daemon.call("cancel")["result"], (Json{{"cancelled", false}}));
  EXPECT_EQ(daemon.call("zoom")["error"], (Json{{"code", "METHOD_NOT_FOUND"}, {"message", "Unknown method: zoom"}}));
}

TEST(ScrollCaptureEndToEnd, ReturnFinishesTheScrollingAndEscapeHeldElsewhereRefusesTheControls) {
  ensureApplication();
  PageWindow window;
  ScrollDaemon daemon;
  TempTree tree;
  {
    // Another program holds Escape: the native controls cannot take it.
    KeyGrabber other;
    ASSERT_TRUE(other.grab(XK_Escape, 0));
    const Json refused = daemon.call("start", viewArea({{"nativeControls", true}}));
    ASSERT_FALSE(refused.is_null());
    EXPECT_EQ(refused["error"], (Json{{"code", "UI_ERROR"}, {"message", "Failed to register scroll capture shortcuts"}}));
  }
  EXPECT_EQ(daemon.call("start", viewArea({{"nativeControls", true}}))["result"], (Json{{"started", true}}));
  daemon.call("startAutoScroll");
  daemon.event("frame");
  ASSERT_EQ(runProgram({"xdotool", "key", "Return"}).code, 0);
  daemon.event("done");
  const std::string path = tree / "part.png";
  const Json finished = daemon.call("finish", Json{{"outputPath", path}});
  ASSERT_FALSE(finished.is_null());
  EXPECT_EQ(finished["result"]["success"], true);
  const int height = finished["result"]["height"].get<int>();
  // Whatever was scrolled before Return: the top of the page, exactly.
  const QImage stitched = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  const QImage whole = window.page().whole();
  const int footerTop = height - kFooter;
  EXPECT_EQ(stitched.copy(0, 0, kView.width, footerTop), whole.copy(0, 0, kView.width, footerTop));
  // The keys are free again once the session is over.
  KeyGrabber after;
  EXPECT_TRUE(after.grab(XK_Escape, 0));
}

TEST(ScrollCaptureEndToEnd, EscapeCancelsANativeSession) {
  ensureApplication();
  ScrollDaemon daemon;
  const Json area{{"x", 300}, {"y", 300}, {"width", 200}, {"height", 100}, {"nativeControls", true}};
  EXPECT_EQ(daemon.call("start", area)["result"], (Json{{"started", true}}));
  ASSERT_EQ(runProgram({"xdotool", "key", "Escape"}).code, 0);
  daemon.event("cancelled");
  EXPECT_EQ(daemon.call("finish", Json{{"outputPath", "/nonexistent/x.png"}})["error"]["code"], "NOT_CAPTURING");
  EXPECT_TRUE(daemon.seenEvents("done").empty());
}

}  // namespace
}  // namespace marvokel::test
