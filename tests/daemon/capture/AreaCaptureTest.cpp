// Area captures that leave windows out, against a scripted screen.
#include <gtest/gtest.h>

#include <limits>

#include "daemon/capture/AreaCapture.h"
#include "daemon/capture/SyntheticCaptureSource.h"

namespace marvokel::daemon {
namespace {

using test::CountingRegistry;
using test::SyntheticCaptureSource;

TEST(ScreenshotGeometryTest, PixelSizesRoundHalfAwayAndTheAreaMustLieOnTheDisplay) {
  const QRectF display(100, 50, 800, 600);
  struct Case {
    QRectF rect;
    double scale;
    std::optional<std::pair<std::int64_t, std::int64_t>> size;
  };
  const Case cases[] = {
      {{110, 60, 100.5, 20}, 1, std::pair<std::int64_t, std::int64_t>{101, 20}},
      {{110, 60, 100.25, 20}, 2, std::pair<std::int64_t, std::int64_t>{201, 40}},
      {{110, 60, 0.4, 20}, 1, std::nullopt},               // rounds to no pixel
      {{850, 60, 100, 20}, 1, std::nullopt},               // crosses the right edge
      {{100, 50, 800, 600}, 1, std::pair<std::int64_t, std::int64_t>{800, 600}},  // the whole display
      {{110, 60, 10, 10}, 0, std::nullopt},
      {{110, 60, 10, 10}, std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto g = makeScreenshotCaptureGeometry(c.rect, display, c.scale);
    ASSERT_EQ(g.has_value(), c.size.has_value()) << c.rect.x() << "," << c.rect.width() << " @" << c.scale;
    if (!g) continue;
    EXPECT_EQ(g->width, c.size->first);
    EXPECT_EQ(g->height, c.size->second);
    EXPECT_EQ(g->sourceRect, QRectF(c.rect.x() - 100, c.rect.y() - 50, c.rect.width(), c.rect.height()));
  }
}

TEST(ScreenshotWindowListTest, RoutesAndListRules) {
  const std::vector<QRectF> displays{{0, 0, 100, 100}, {100, 0, 100, 100}};
  EXPECT_FALSE(screenshotNeedsWindowListCapture({10, 10, 90, 90}, displays));
  EXPECT_TRUE(screenshotNeedsWindowListCapture({90, 10, 20, 20}, displays));
  EXPECT_TRUE(screenshotNeedsWindowListCapture({10, 10, 5, 5}, {}));

  using List = std::vector<std::optional<std::int64_t>>;
  EXPECT_EQ(screenshotWindowIDs(List{5, 7, 9}, {7}), (std::vector<std::uint32_t>{5, 9}));
  EXPECT_FALSE(screenshotWindowIDs(List{5, 0}, {}));
  EXPECT_FALSE(screenshotWindowIDs(List{5, std::nullopt}, {}));
  EXPECT_FALSE(screenshotWindowIDs(List{5, 4294967296}, {}));
  EXPECT_FALSE(screenshotWindowIDs(List{5, 7}, {5, 7})) << "nothing left";

  EXPECT_EQ(unresolvedVisibleScreenshotExclusions({1, 2, 3, 4}, {1}, {2, 4, 9}), (std::set<std::uint32_t>{2, 4}));
}

class ExcludingCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source.displayList = {{11, {0, 0, 1000, 800}, 1.0}, {22, {1000, 0, 800, 600}, 2.0}};
    registry.ids = {900};
    source.shareable = std::set<std::uint32_t>{900, 5};
    source.onScreen = std::vector<std::optional<std::int64_t>>{900, 5, 6};
  }
  CaptureResult capture(const QRectF& rect, std::optional<std::uint32_t> display, std::set<std::uint32_t> ids,
                        bool requireAll = false) {
    auto result = captureAreaExcludingWindows(source, registry, rect, display, ids, requireAll);
    EXPECT_EQ(registry.count, 0) << "every begin is matched by a finish";
    return result;
  }
  SyntheticCaptureSource source;
  CountingRegistry registry;
};

TEST_F(ExcludingCaptureTest, TakesTheDisplayUnderTheCentreAndLeavesOutRequestedAndRegisteredWindows) {
  const auto image = capture({1100, 100, 100.25, 50}, std::nullopt, {5});
  ASSERT_TRUE(image) << image.error().description;
  ASSERT_TRUE(*image);
  EXPECT_EQ((*image)->size(), QSize(201, 100));
  const auto calls = source.calls();
  ASSERT_EQ(calls.geometries.size(), 1u);
  EXPECT_EQ(calls.geometries[0].sourceRect, QRectF(100, 100, 100.25, 50));
  EXPECT_EQ(calls.leftOut.back(), (std::set<std::uint32_t>{5, 900}));
  EXPECT_EQ(calls.onScreenOnly, std::vector<bool>{true});
}

TEST_F(ExcludingCaptureTest, ErrorsCarryTheirCodeAndText) {
  struct Case {
    const char* what;
    QRectF rect;
    std::optional<std::uint32_t> display;
    std::set<std::uint32_t> ids;
    bool requireAll;
    std::function<void(SyntheticCaptureSource&)> arrange;
    CaptureError error;
  };
  const Case cases[] = {
      {"unplugged display", {10, 10, 50, 50}, 33, {}, false, {}, {1, "The selected display is no longer available"}},
      {"centre off every display", {5000, 10, 50, 50}, std::nullopt, {}, false, {},
       {1, "The selected display is no longer available"}},
      {"area over the display's edge", {990, 10, 50, 50}, 11, {}, false, {},
       {2, "The selected area is outside the display"}},
      {"sub-pixel width", {10, 10, 0.4, 50}, std::nullopt, {}, false, {},
       {2, "The selected area is outside the display"}},
      {"missing window, list without numbers", {10, 10, 50, 50}, std::nullopt, {6}, false,
       [](SyntheticCaptureSource& s) { s.onScreen->push_back(std::nullopt); },
       {3, "Could not verify the capture controls are excluded"}},
      {"missing window, no list", {10, 10, 50, 50}, std::nullopt, {6}, false,
       [](SyntheticCaptureSource& s) { s.onScreen.reset(); },
       {3, "Could not verify the capture controls are excluded"}},
      {"missing window on screen", {10, 10, 50, 50}, std::nullopt, {6}, false, {},
       {4, "Could not exclude visible capture controls"}},
      {"missing window with requireAll", {10, 10, 50, 50}, std::nullopt, {6}, true, {},
       {4, "Could not exclude capture controls"}},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.arrange) c.arrange(source);
    const auto result = capture(c.rect, c.display, c.ids, c.requireAll);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error(), c.error) << c.what;
  }
}

TEST_F(ExcludingCaptureTest, AMissingWindowThatIsNotOnScreenIsSimplyNotThereToHide) {
  const auto result = capture({10, 10, 50, 50}, 11, {77});
  ASSERT_TRUE(result) << result.error().description;
  EXPECT_EQ(source.calls().leftOut.back(), (std::set<std::uint32_t>{900}));
}

TEST_F(ExcludingCaptureTest, AWindowMappedBetweenTheReadsIsLeftOutAsItShows) {
  // Controls shown just before the capture: not viewable for the first read,
  // on the list by the second.
  source.whileListing = [](SyntheticCaptureSource& s) { s.shareable->insert(6); };
  const auto result = capture({10, 10, 50, 50}, 11, {5, 6});
  ASSERT_TRUE(result) << result.error().description;
  EXPECT_EQ(source.calls().leftOut.back(), (std::set<std::uint32_t>{5, 6, 900}));
}

TEST(ScreenshotWindowListCaptureTest, ComposesTheListWithoutTheExcludedWindows) {
  SyntheticCaptureSource source;
  source.onScreen = std::vector<std::optional<std::int64_t>>{3, 4, 5};
  const auto image = captureAreaUsingWindowList(source, {10, 10, 30, 20}, {4});
  ASSERT_TRUE(image);
  EXPECT_EQ(source.calls().windowIds.back(), (std::vector<std::uint32_t>{3, 5}));

  const CaptureError unusable{6, "Could not verify the capture window list"};
  EXPECT_EQ(captureAreaUsingWindowList(source, {10, 10, 30, 20}, {3, 4, 5}).error(), unusable);
  source.onScreen->push_back(std::nullopt);
  EXPECT_EQ(captureAreaUsingWindowList(source, {10, 10, 30, 20}, {}).error(), unusable);
  source.onScreen.reset();
  EXPECT_EQ(captureAreaUsingWindowList(source, {10, 10, 30, 20}, {}).error(), unusable);
}

TEST(CoordinateAreaCaptureTest, FilteredOnlyWithIdsToLeaveOutAndTheCountAlwaysComesBack) {
  CountingRegistry registry;
  int unfiltered = 0;
  std::set<std::uint32_t> filteredWith;
  auto plain = [&]() -> CaptureResult {
    ++unfiltered;
    return std::optional<QImage>();
  };
  auto filtered = [&](const std::set<std::uint32_t>& ids) -> CaptureResult {
    filteredWith = ids;
    return std::unexpected(CaptureError{7, "Failed to capture the area"});
  };
  EXPECT_TRUE(coordinateAreaCapture(registry, {}, plain, filtered));
  EXPECT_EQ(unfiltered, 1);

  registry.ids = {40};
  const auto failed = coordinateAreaCapture(registry, {8}, plain, filtered);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, 7);
  EXPECT_EQ(filteredWith, (std::set<std::uint32_t>{8, 40}));
  EXPECT_EQ(registry.count, 0);
  EXPECT_EQ(registry.deepest, 1);
}

TEST(AwaitScreenshotFrameTest, ImageErrorSilenceAndNothing) {
  const auto image = awaitScreenshotFrame([](FrameCallback done) { done(QImage(4, 3, QImage::Format_RGBA8888), {}); });
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(4, 3));

  const CaptureError own{9, "own failure"};
  EXPECT_EQ(awaitScreenshotFrame([&](FrameCallback done) { done(std::nullopt, own); }).error(), own);
  EXPECT_EQ(awaitScreenshotFrame([](FrameCallback done) { done(std::nullopt, std::nullopt); }).error(),
            ScreenshotFrameError::missingImage);

  // A start that keeps its callback and never calls it in time; the late call is ignored.
  FrameCallback kept;
  const auto start = std::chrono::steady_clock::now();
  const auto late = awaitScreenshotFrame([&](FrameCallback done) { kept = std::move(done); },
                                         std::chrono::milliseconds(50));
  EXPECT_EQ(late.error(), ScreenshotFrameError::timedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  kept(QImage(1, 1, QImage::Format_RGBA8888), std::nullopt);
}

}  // namespace
}  // namespace marvokel::daemon
