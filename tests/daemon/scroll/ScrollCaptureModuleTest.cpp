// The scroll-capture module in process: its wire methods, a whole session on
// a synthetic page, and the order of its answers and events.
#include <gtest/gtest.h>

#include <QImageReader>

#include "common/encoding/Base64.h"
#include "daemon/scroll/ScrollSessionHarness.h"
#include "support/TempTree.h"

namespace marvokel::daemon {
namespace {

using json::Json;
using test::ScrollSession;

struct ErrorCase {
  const char* name;
  const char* method;
  Json params;
  const char* code;
  const char* message;
};

TEST(ScrollCaptureModule, RefusedRequestsAnswerTheirCodeAndMessage) {
  const Json area{{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}};
  const auto with = [&](Json extra) {
    Json p = area;
    for (const auto& [k, v] : extra.items()) p[k] = v;
    return p;
  };
  const char* badArea = "start requires valid x, y, width, height";
  const std::vector<ErrorCase> cases = {
      {"no parameters", "start", nullptr, "INVALID_PARAMS", badArea},
      {"width 0", "start", with({{"width", 0}}), "INVALID_PARAMS", badArea},
      {"height above int32", "start", with({{"height", 2147483648LL}}), "INVALID_PARAMS", badArea},
      {"x beyond int32", "start", with({{"x", 2147483648LL}}), "INVALID_PARAMS", badArea},
      {"no y", "start", Json{{"x", 0}, {"width", 10}, {"height", 10}}, "INVALID_PARAMS", badArea},
      {"x as text", "start", with({{"x", "1"}}), "INVALID_PARAMS", badArea},
      {"right edge overflows", "start", with({{"x", 2147483647}, {"width", 1}}), "INVALID_PARAMS",
       "Capture bounds exceed the supported range"},
      {"origin as text", "start", with({{"displayOriginX", "a"}}), "INVALID_PARAMS", "Invalid display origin"},
      {"origin beyond int32", "start", with({{"displayOriginY", -2147483649LL}}), "INVALID_PARAMS",
       "Invalid display origin"},
      {"fractional display id", "start", with({{"displayId", 2.5}}), "INVALID_PARAMS", "Invalid display id"},
      {"negative display id", "start", with({{"displayId", -1}}), "INVALID_PARAMS", "Invalid display id"},
      {"display id gone", "start", with({{"displayId", 99}}), "DISPLAY_UNAVAILABLE",
       "The selected display is no longer available"},
      {"no display at origin", "start", with({{"displayOriginX", 1440}}), "DISPLAY_UNAVAILABLE",
       "The selected display is no longer available"},
      {"auto-scroll without session", "startAutoScroll", Json::object(), "NOT_CAPTURING", "Not in capture mode"},
      {"finish without parameters", "finish", nullptr, "INVALID_PARAMS", "finish requires outputPath"},
      {"finish with a number", "finish", Json{{"outputPath", 5}}, "INVALID_PARAMS", "finish requires outputPath"},
      {"unknown speed", "start", with({{"autoScrollSpeed", "turbo"}}), "INVALID_PARAMS",
       R"(autoScrollSpeed: invalid value: string "turbo", expected one of "slow", "medium" or "fast")"},
      {"height limit below one", "start", with({{"maxHeight", -5}}), "INVALID_PARAMS",
       "maxHeight: invalid value: integer `-5`, expected an integer from 1 to 2147483647"},
      {"finish without session", "finish", Json{{"outputPath", "/tmp/x.png"}}, "NOT_CAPTURING",
       "Not in capture mode"},
      {"unknown method", "zoom", Json::object(), "METHOD_NOT_FOUND", "Unknown method: zoom"},
  };
  ScrollSession session;
  for (const auto& c : cases) {
    const Json answer =
        session.call(c.method, c.params.is_null() ? std::nullopt : std::optional<Json>(c.params));
    EXPECT_EQ(answer["success"], false) << c.name;
    EXPECT_EQ(answer["error"]["code"], c.code) << c.name;
    EXPECT_EQ(answer["error"]["message"], c.message) << c.name;
  }
  EXPECT_EQ(session.module->state(), ScrollCaptureModule::State::idle);
  EXPECT_TRUE(session.events("started").empty());
}

TEST(ScrollCaptureModule, IdleCancelAndStopAnswerWithoutEvents) {
  ScrollSession session;
  EXPECT_EQ(session.call("cancel")["result"], (Json{{"cancelled", false}}));
  EXPECT_EQ(session.call("stopAutoScroll")["result"], (Json{{"autoScrolling", false}}));
  EXPECT_EQ(session.lines().size(), 2u);
}

TEST(ScrollCaptureModule, StartReadsTheAreaAndDisplayAndKeepsOptionsAcrossSessions) {
  ScrollSession session;
  // A fractional x is truncated; the display id wins over the origin.
  const Json answer = session.call("start", Json{{"x", 10.7},
                                                 {"y", 20},
                                                 {"width", 300},
                                                 {"height", 200},
                                                 {"displayId", 9},
                                                 {"displayOriginX", 0},
                                                 {"autoScrollSpeed", "fast"},
                                                 {"maxHeight", 5000}});
  EXPECT_EQ(answer["result"], (Json{{"started", true}}));
  ASSERT_TRUE(session.waitForEvent("started"));
  EXPECT_EQ(session.events("started").front()["data"],
            (Json{{"x", 10}, {"y", 20}, {"width", 300}, {"height", 200}, {"displayId", 9}}));
  EXPECT_EQ(session.module->maxHeight(), 5000);
  EXPECT_EQ(session.module->autoScrollSpeed(), ScrollSpeed::fast);

  // A second start is refused and leaves the session alone.
  const Json again = session.call("start", Json{{"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}});
  EXPECT_EQ(again["error"], (Json{{"code", "ALREADY_CAPTURING"}, {"message", "A scroll capture is already active"}}));
  EXPECT_EQ(session.module->captureArea(), QRectF(10, 20, 300, 200));

  EXPECT_EQ(session.call("cancel")["result"], (Json{{"cancelled", true}}));
  // The origin finds the second display; the speed and height carry over.
  session.call("start", Json{{"x", 2000}, {"y", 0}, {"width", 5}, {"height", 5}, {"displayOriginX", 1920}});
  EXPECT_EQ(session.module->displayId(), 9u);
  EXPECT_EQ(session.module->autoScrollSpeed(), ScrollSpeed::fast);
  EXPECT_EQ(session.module->maxHeight(), 5000);
  session.call("cancel");
  // No origin and no id: the main display.
  session.call("start", Json{{"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}, {"autoScrollSpeed", "medium"},
                             {"displayOriginX", nullptr}});
  EXPECT_EQ(session.module->autoScrollSpeed(), ScrollSpeed::medium);
  EXPECT_EQ(session.module->displayId(), 7u);
}

TEST(ScrollCaptureModule, CancelBeforeTheStartIsUpAnswersFirstAndRefusesTheStart) {
  ScrollSession session;
  const std::string start = session.send("start", Json{{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}});
  const std::string cancel = session.send("cancel");
  const Json startAnswer = session.response(start);
  EXPECT_EQ(startAnswer["error"], (Json{{"code", "NOT_CAPTURING"}, {"message", "Scroll capture was cancelled"}}));
  EXPECT_EQ(session.trace(), (std::vector<std::string>{"scroll-capture:cancelled", cancel, start}));
  EXPECT_EQ(session.response(cancel)["result"], (Json{{"cancelled", true}}));
}

TEST(ScrollCaptureModule, StartAutoScrollRefusesBadExclusionsButTakesTheSpeed) {
  ScrollSession session;
  session.startOnView();
  for (const Json& bad : {Json::array(), Json{0}, Json{"5"}, Json{4294967296LL}, Json("7")}) {
    const Json answer = session.call("startAutoScroll", Json{{"speed", "slow"}, {"excludedWindowIds", bad}});
    EXPECT_EQ(answer["error"], (Json{{"code", "INVALID_PARAMS"}, {"message", "Invalid excluded window ids"}}))
        << bad.dump();
  }
  EXPECT_EQ(session.module->autoScrollSpeed(), ScrollSpeed::slow);
  EXPECT_FALSE(session.module->isAutoScrolling());
  EXPECT_TRUE(session.events("auto-scroll").empty());
}

TEST(ScrollCaptureModule, AutoScrollToTheEndAndFinishGiveThePageBack) {
  test::TempTree tree;
  ScrollSession session;
  session.startOnView();
  const Json answer = session.call("startAutoScroll", Json{{"excludedWindowIds", nullptr}});
  EXPECT_EQ(answer["result"], (Json{{"autoScrolling", true}}));
  // The pointer goes to the middle of the area first.
  EXPECT_EQ(session.input->warps, (std::vector<QPoint>{QPoint(300, 270)}));

  ASSERT_TRUE(session.waitForEvent("scroll-ended"));
  // 944 rows of document to scroll, 40 rows a click. The first frame scrolls
  // one click; then a frame takes 5 clicks (200 of the 300 rows): frames at 0,
  // 40, 240, ..., 840 and 944. The last step moved 104 rows in 5 clicks, so
  // the three frames that no longer move take 10 clicks each.
  EXPECT_EQ(session.events("scroll-ended").front()["data"], (Json{{"reason", "duplicate"}, {"frameCount", 7}}));
  EXPECT_EQ(session.module->capturedFrameCount(), 7u);
  const auto autoScroll = session.events("auto-scroll");
  ASSERT_EQ(autoScroll.size(), 2u);
  EXPECT_EQ(autoScroll[0]["data"], (Json{{"scrolling", true}}));
  EXPECT_EQ(autoScroll[1]["data"], (Json{{"scrolling", false}}));
  EXPECT_EQ(session.input->clicks, 1 + 5 * 5 + 3 * 10);

  // Previews only grow, and the last one shows all seven frames, scaled to 240 wide.
  ASSERT_TRUE(session.waitForEvent("frame"));
  const bool lastPreview = test::run_until([&] {
    const auto frames = session.events("frame");
    return frames.back()["data"]["frameCount"] == 7;
  });
  ASSERT_TRUE(lastPreview);
  int previous = 0;
  for (const auto& frame : session.events("frame")) {
    EXPECT_GT(frame["data"]["frameCount"].get<int>(), previous);
    previous = frame["data"]["frameCount"].get<int>();
  }
  const Json last = session.events("frame").back()["data"];
  EXPECT_EQ(last["previewWidth"], 400);
  EXPECT_EQ(last["previewHeight"], 20 + 1200 + 24);
  EXPECT_EQ(last["estimatedHeight"], 1244);
  const auto png = encoding::base64_decode(last["preview"].get<std::string>());
  ASSERT_TRUE(png);
  const QImage preview = QImage::fromData(png->data(), static_cast<int>(png->size()), "PNG");
  EXPECT_EQ(preview.width(), 240);

  const std::string path = (tree / "stitched.png").string();
  const Json finished = session.call("finish", Json{{"outputPath", path}});
  EXPECT_EQ(finished["result"], (Json{{"success", true},
                                      {"outputPath", path},
                                      {"width", 400},
                                      {"height", 1244},
                                      {"frameCount", 7}}));
  const QImage stitched = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(stitched, session.screen->page().whole());
  EXPECT_EQ(session.module->state(), ScrollCaptureModule::State::idle);
  EXPECT_TRUE(session.events("cancelled").empty());
}

// A view that is still drawing the rows a scroll uncovered when the frame is
// grabbed: the frame is taken again until it stands still, and the stitched
// page is whole.
TEST(ScrollCaptureModule, AViewStillRedrawingIsGrabbedUntilItStandsStill) {
  test::TempTree tree;
  ScrollSession session;
  session.screen->setRedrawLag(1);
  session.startOnView();
  session.call("startAutoScroll", Json{{"excludedWindowIds", nullptr}});
  ASSERT_TRUE(session.waitForEvent("scroll-ended"));
  EXPECT_EQ(session.events("scroll-ended").front()["data"]["reason"], "duplicate");

  const std::string path = (tree / "stitched.png").string();
  const Json finished = session.call("finish", Json{{"outputPath", path}});
  EXPECT_EQ(finished["result"]["height"], 1244);
  const QImage stitched = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(stitched, session.screen->page().whole());
}

// A picture that loads only once the page has reached its end (the first two
// grabs there show its placeholder): the frames after that show it drawn in
// place, nothing else moved. That is the end of the content, as for frames
// that no longer change, not a frame that cannot be aligned; the page is
// kept whole, the picture as the kept frames show it.
TEST(ScrollCaptureModule, APictureDrawnInPlaceAtThePageEndEndsLikeAStillPage) {
  test::TempTree tree;
  ScrollSession session;
  const QRect picture(120, 1080, 200, 60);  // page rows, below the header
  session.screen->setDrawnLate(picture, 2);
  session.startOnView();
  session.call("startAutoScroll", Json{{"excludedWindowIds", nullptr}});
  ASSERT_TRUE(session.waitForEvent("scroll-ended"));
  EXPECT_EQ(session.events("scroll-ended").front()["data"], (Json{{"reason", "duplicate"}, {"frameCount", 7}}));

  const std::string path = (tree / "stitched.png").string();
  const Json finished = session.call("finish", Json{{"outputPath", path}});
  EXPECT_EQ(finished["result"]["height"], 1244);
  QImage expected = session.screen->page().whole();
  const QRect shown = picture.translated(0, session.screen->page().headerRows());
  for (int y = shown.top(); y <= shown.bottom(); ++y)
    for (int x = shown.left(); x <= shown.right(); ++x) expected.setPixel(x, y, test::PageScreen::kPlaceholder);
  const QImage stitched = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  EXPECT_EQ(stitched, expected);
}

TEST(ScrollCaptureModule, MaxHeightEndsAutoScrollWithTheEstimate) {
  ScrollSession session;
  session.startOnView(Json{{"maxHeight", 500}});
  session.call("startAutoScroll");
  ASSERT_TRUE(session.waitForEvent("scroll-ended"));
  // The first frame alone (300) is never tested; the aligned frames make 340
  // (one click of 40), then 540 (five clicks).
  const Json data = session.events("scroll-ended").front()["data"];
  EXPECT_EQ(data, (Json{{"reason", "max-height"}, {"frameCount", 3}, {"estimatedHeight", 540}}));
  EXPECT_FALSE(session.module->isAutoScrolling());
}

TEST(ScrollCaptureModule, InputAndCaptureFailuresEndAutoScrollButNotTheSession) {
  {
    ScrollSession session;
    session.input->permitted = false;
    session.startOnView();
    EXPECT_EQ(session.call("startAutoScroll")["result"], (Json{{"autoScrolling", false}}));
    EXPECT_EQ(session.events("scroll-ended").front()["data"], (Json{{"reason", "input-error"}, {"frameCount", 0}}));
    EXPECT_TRUE(session.events("auto-scroll").empty());
  }
  {
    ScrollSession session;
    session.screen->setFailing(true);
    session.startOnView();
    session.call("startAutoScroll");
    ASSERT_TRUE(session.waitForEvent("scroll-ended"));
    EXPECT_EQ(session.events("scroll-ended").front()["data"], (Json{{"reason", "capture-error"}, {"frameCount", 0}}));
    EXPECT_EQ(session.module->state(), ScrollCaptureModule::State::capturing);
  }
  {
    ScrollSession session;
    session.startOnView();
    session.input->postingFails = true;
    session.call("startAutoScroll");
    ASSERT_TRUE(session.waitForEvent("scroll-ended"));
    EXPECT_EQ(session.events("scroll-ended").front()["data"], (Json{{"reason", "input-error"}, {"frameCount", 1}}));
  }
}

TEST(ScrollCaptureModule, PointerOutsideTheAreaHoldsScrollingUntilItReturns) {
  // A page long enough that auto-scroll is still running when the pointer leaves.
  ScrollSession session(40, 12000);
  session.startOnView();
  session.call("startAutoScroll");
  ASSERT_TRUE(session.waitForEvent("frame"));
  // Asking again while it runs changes only the speed and keeps the run.
  EXPECT_EQ(session.call("startAutoScroll", Json{{"speed", "fast"}, {"excludedWindowIds", {3}}})["result"],
            (Json{{"autoScrolling", true}}));
  EXPECT_EQ(session.module->autoScrollSpeed(), ScrollSpeed::fast);
  EXPECT_EQ(session.events("auto-scroll").size(), 1u);
  session.input->pointer = QPoint(5, 5);
  ASSERT_TRUE(session.waitForEvent("cursor"));
  const int clicks = session.input->clicks;
  // Many step ticks pass with the pointer away: one event, no clicks.
  const int reads = session.input->pointerReads;
  ASSERT_TRUE(test::run_until([&] { return session.input->pointerReads > reads + 20; }));
  EXPECT_EQ(session.input->clicks, clicks);
  EXPECT_EQ(session.events("cursor").size(), 1u);
  EXPECT_EQ(session.events("cursor").front()["data"], (Json{{"outside", true}}));
  session.input->pointer = QPoint(300, 270);
  ASSERT_TRUE(test::run_until([&] { return session.input->clicks > clicks; }));
  EXPECT_EQ(session.events("cursor").size(), 2u);
  EXPECT_EQ(session.events("cursor").back()["data"], (Json{{"outside", false}}));
  EXPECT_EQ(session.call("stopAutoScroll")["result"], (Json{{"autoScrolling", false}}));
  EXPECT_EQ(session.events("auto-scroll").back()["data"], (Json{{"scrolling", false}}));
}

TEST(ScrollCaptureModule, AFrameThatCannotBeAlignedStopsWithNoOverlapAndTheFinishUsesTheRest) {
  test::TempTree tree;
  // One click scrolls 260 rows through a 256-row document window: nothing repeats.
  ScrollSession session(260);
  session.startOnView();
  session.call("startAutoScroll");
  ASSERT_TRUE(session.waitForEvent("scroll-ended"));
  EXPECT_EQ(session.events("scroll-ended").front()["data"], (Json{{"reason", "no-overlap"}, {"frameCount", 1}}));
  EXPECT_EQ(session.module->capturedFrameCount(), 1u);

  const std::string path = (tree / "one.png").string();
  const Json finished = session.call("finish", Json{{"outputPath", path}});
  EXPECT_EQ(finished["result"]["frameCount"], 1);
  EXPECT_EQ(finished["result"]["height"], 300);
  // Reported once, by the preview.
  EXPECT_EQ(session.events("scroll-ended").size(), 1u);
  EXPECT_EQ(QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGBA8888_Premultiplied),
            session.screen->page().frame(0, 300));
}

TEST(ScrollCaptureModule, FinishWithoutFramesFailsAndReturnsToIdle) {
  test::TempTree tree;
  ScrollSession session;
  session.startOnView();
  const std::string finish = session.send("finish", Json{{"outputPath", (tree / "none.png").string()}});
  const Json second = session.call("finish", Json{{"outputPath", (tree / "none.png").string()}});
  EXPECT_EQ(second["error"], (Json{{"code", "FINISHING"}, {"message", "Scroll capture is already finishing"}}));
  EXPECT_EQ(session.response(finish)["error"],
            (Json{{"code", "STITCH_ERROR"}, {"message", "Failed to stitch frames"}}));
  EXPECT_EQ(session.module->state(), ScrollCaptureModule::State::idle);
}

TEST(ScrollCaptureModule, FinishIntoAMissingFolderIsAStitchError) {
  test::TempTree tree;
  ScrollSession session;
  session.startOnView(Json{{"maxHeight", 1}});
  session.call("startAutoScroll");
  ASSERT_TRUE(session.waitForEvent("scroll-ended"));
  const Json answer = session.call("finish", Json{{"outputPath", (tree / "gone/x.png").string()}});
  EXPECT_EQ(answer["error"]["code"], "STITCH_ERROR");
}

TEST(ScrollCaptureModule, CancelAfterDoneMakesTheFinishAnswerCancelledThenTheCancels) {
  test::TempTree tree;
  ScrollSession session;
  session.startOnView(Json{{"nativeControls", true}});
  ASSERT_TRUE(session.hotKeys->pressed);
  session.call("startAutoScroll");
  ASSERT_TRUE(session.waitForEvent("scroll-ended"));

  // Return, twice: one "done".
  session.hotKeys->pressed(ScrollHotKeys::Key::enter);
  session.hotKeys->pressed(ScrollHotKeys::Key::enter);
  ASSERT_TRUE(test::run_until([&] { return !session.events("done").empty(); }));
  EXPECT_EQ(session.module->state(), ScrollCaptureModule::State::doneRequested);
  EXPECT_EQ(session.module->controls().doneButton()->text(), QString::fromUtf8("Saving\u2026"));
  EXPECT_EQ(session.call("startAutoScroll")["error"]["code"], "NOT_CAPTURING");

  const std::string cancel1 = session.send("cancel");
  EXPECT_EQ(session.module->controls().doneButton()->text(), QString::fromUtf8("Cancelling\u2026"));
  EXPECT_FALSE(session.module->controls().cancelButton()->isEnabled());
  const std::string cancel2 = session.send("cancel");
  const std::string path = (tree / "cancelled.png").string();
  const std::string finish = session.send("finish", Json{{"outputPath", path}});
  EXPECT_EQ(session.response(finish)["result"],
            (Json{{"success", false}, {"outputPath", path}, {"width", 0}, {"height", 0}, {"frameCount", 7}}));
  ASSERT_TRUE(test::run_until([&] { return session.lines().back().contains("id") &&
                                           session.lines().back()["id"] == cancel2; }));
  std::vector<std::string> tail;
  for (const auto& label : session.trace()) {
    if (label == cancel1 || label == cancel2 || label == finish || label == "scroll-capture:cancelled" ||
        label == "scroll-capture:done") {
      tail.push_back(label);
    }
  }
  EXPECT_EQ(tail, (std::vector<std::string>{"scroll-capture:done", "scroll-capture:cancelled", finish, cancel1,
                                            cancel2}));
  EXPECT_EQ(session.response(cancel1)["result"], (Json{{"cancelled", true}}));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(session.module->state(), ScrollCaptureModule::State::idle);
  EXPECT_TRUE(session.module->controls().boundaryWindows().empty());
  EXPECT_EQ(session.module->controls().panel(), nullptr);
}

TEST(ScrollCaptureModule, CancelWhileCapturingDropsEverything) {
  ScrollSession session;
  session.startOnView(Json{{"boundaryOnly", true}});
  EXPECT_EQ(session.module->controls().boundaryWindows().size(), 4u);
  EXPECT_FALSE(session.hotKeys->pressed);  // the boundary alone takes no keys
  session.call("startAutoScroll");
  ASSERT_TRUE(session.waitForEvent("frame"));
  EXPECT_EQ(session.call("cancel")["result"], (Json{{"cancelled", true}}));
  EXPECT_EQ(session.events("cancelled").size(), 1u);
  EXPECT_EQ(session.module->state(), ScrollCaptureModule::State::idle);
  EXPECT_EQ(session.module->capturedFrameCount(), 0u);
  EXPECT_TRUE(session.module->controls().boundaryWindows().empty());
  EXPECT_EQ(session.call("finish", Json{{"outputPath", "/tmp/never.png"}})["error"]["code"], "NOT_CAPTURING");
  // Auto-scroll ended with the session: "auto-scroll" false precedes "cancelled".
  const auto trace = session.trace();
  const auto stopped = std::find(trace.rbegin(), trace.rend(), "scroll-capture:auto-scroll");
  const auto cancelled = std::find(trace.rbegin(), trace.rend(), "scroll-capture:cancelled");
  EXPECT_GT(stopped - trace.rbegin(), cancelled - trace.rbegin());
}

TEST(ScrollCaptureModule, HotKeysThatCannotBeTakenFailTheStart) {
  ScrollSession session;
  session.hotKeys->refuse = true;
  const Json answer = session.startOnView(Json{{"nativeControls", true}});
  EXPECT_EQ(answer["error"], (Json{{"code", "UI_ERROR"}, {"message", "Failed to register scroll capture shortcuts"}}));
  EXPECT_EQ(session.module->state(), ScrollCaptureModule::State::idle);
  EXPECT_TRUE(session.events("started").empty());
}

TEST(ScrollCaptureModule, ExcludedWindowsAndTheControlsAreLeftOutOfFrames) {
  ScrollSession session;
  session.startOnView(Json{{"boundaryOnly", true}});
  session.call("startAutoScroll", Json{{"excludedWindowIds", {41, 42}}});
  ASSERT_TRUE(session.waitForEvent("frame"));
  const auto leftOut = session.screen->lastLeftOut();
  EXPECT_TRUE(leftOut.contains(41) && leftOut.contains(42));
  for (const auto& window : session.module->controls().boundaryWindows()) {
    EXPECT_TRUE(leftOut.contains(static_cast<std::uint32_t>(window->winId())));
  }
  session.call("cancel");
}

}  // namespace
}  // namespace marvokel::daemon
