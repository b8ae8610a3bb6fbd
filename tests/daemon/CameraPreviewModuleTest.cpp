#include "daemon/camera/CameraPreviewModule.h"

#include <QCoreApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include "daemon/panels/DisplayCoordinates.h"
#include "platform/Displays.h"
#include "support/RecordingLineWriter.h"
#include "support/SyntheticCamera.h"
#include "support/TestDesktop.h"

namespace marvokel::daemon {
namespace {

using json::Json;

const CameraDevice kFront{"cam-front", "Front Camera"};
const CameraDevice kDesk{"cam-desk", "Desk Camera"};

class CameraPreviewModuleTest : public ::testing::Test {
 protected:
  CameraPreviewModuleTest()
      : cameras(std::make_shared<SyntheticCameraSystem>(std::vector<CameraDevice>{kFront, kDesk})),
        registry(RecordingCaptureWindowRegistry::Marker{[](std::uint32_t) {}, [](std::uint32_t) {}}) {
    test::ensureApplication();
    module = std::make_unique<CameraPreviewModule>(out, cameras, registry);
  }
  ~CameraPreviewModuleTest() override {
    module.reset();
    test::waitUntil([] { return true; });
  }

  std::string send(const std::string& method, Json params = Json::object()) {
    const std::string id = "r" + std::to_string(++nextId_);
    protocol::Params p;
    for (const auto& [k, v] : params.items()) p[k] = v;
    module->handle(method, p, id);
    return id;
  }

  std::vector<Json> lines() const {
    std::vector<Json> parsed;
    for (const auto& line : out.lines()) parsed.push_back(Json::parse(line));
    return parsed;
  }

  std::optional<Json> findReply(const std::string& id) const {
    for (const auto& line : lines()) {
      if (line.contains("id") && line["id"] == id) return line;
    }
    return std::nullopt;
  }

  Json reply(const std::string& id) {
    EXPECT_TRUE(test::waitUntil([&] { return findReply(id).has_value(); })) << "no reply to " << id;
    return findReply(id).value_or(Json());
  }

  std::vector<Json> positionEvents() const {
    std::vector<Json> events;
    for (const auto& line : lines()) {
      if (line.contains("event") && line["event"] == "camera-preview:position-changed") events.push_back(line["data"]);
    }
    return events;
  }

  // Shows the bubble and waits until the camera session runs.
  Json showAndWaitForCamera(Json params = Json::object()) {
    const std::size_t feeds = cameras->feeds().size();
    const Json answer = reply(send("show", params));
    EXPECT_TRUE(cameras->waitForFeeds(feeds + 1));
    EXPECT_TRUE(test::waitUntil([&] { return module->contentView() && module->contentView()->previewLayer(); }));
    return answer;
  }

  test::RecordingLineWriter out;
  std::shared_ptr<SyntheticCameraSystem> cameras;
  RecordingCaptureWindowRegistry registry;
  std::unique_ptr<CameraPreviewModule> module;

 private:
  int nextId_ = 0;
};

TEST_F(CameraPreviewModuleTest, ShowWithoutParamsPresentsTheDefaultCameraAtTheLowerRight) {
  const Json answer = showAndWaitForCamera();
  ASSERT_EQ(answer["success"], true) << answer.dump();
  EXPECT_EQ(answer["result"]["visible"], true);

  FloatingPanel* panel = module->panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->size(), QSize(270, 270));
  EXPECT_EQ(panel->windowOpacity(), 1.0);
  EXPECT_FALSE(panel->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  EXPECT_EQ(CameraPreviewModule::sharingType(*panel), 1);
  EXPECT_TRUE(module->tracksMoves());
  EXPECT_EQ(registry.currentWindowIDs(), std::vector<std::uint32_t>{static_cast<std::uint32_t>(panel->winId())});

  // Lower right of the primary display's work area, 32 in from its edges.
  const auto displays = platform::listDisplays();
  ASSERT_FALSE(displays.empty());
  const auto& work = displays.front().workArea;
  const Json expected{{"x", work.right() - 270 - 32}, {"y", work.bottom() - 270 - 32}};
  EXPECT_EQ(answer["result"]["position"], expected);
  ASSERT_FALSE(positionEvents().empty());
  EXPECT_EQ(positionEvents().back(), expected);

  EXPECT_EQ(module->source(), CameraPreviewSource{});
  EXPECT_FALSE(module->flipped());
  const auto feed = cameras->lastFeed();
  EXPECT_EQ(feed->device(), kFront);
  EXPECT_TRUE(feed->isRunning());

  // Camera frames reach the picture.
  ASSERT_TRUE(feed->deliver(media::MediaTime::fromNanoseconds(1), 64, 36, 10, 20, 230));
  ASSERT_TRUE(test::waitUntil([&] { return !module->contentView()->previewLayer()->image().isNull(); }));
  EXPECT_EQ(module->contentView()->previewLayer()->image().pixelColor(5, 5), QColor(230, 20, 10));
}

TEST_F(CameraPreviewModuleTest, ShowAtAPositionAndMovesAreReported) {
  const auto displays = platform::listDisplays();
  const auto& work = displays.front().workArea;
  const Json answer = showAndWaitForCamera({{"x", work.x + 40}, {"y", work.y + 50}, {"deviceName", "Desk"}});
  EXPECT_EQ(answer["result"]["position"], (Json{{"x", work.x + 40}, {"y", work.y + 50}}));
  EXPECT_EQ(cameras->lastFeed()->device(), kDesk);

  out.clear();
  module->panel()->move(work.x + 100, work.y + 120);
  ASSERT_TRUE(test::waitUntil([&] { return !positionEvents().empty(); }));
  EXPECT_EQ(positionEvents().back(), (Json{{"x", work.x + 100}, {"y", work.y + 120}}));

  // update moves the panel, fitted onto the display.
  const Json moved = reply(send("update", {{"x", work.right() - 100}, {"y", work.y + 10}}));
  EXPECT_EQ(moved["result"], (Json{{"updated", true}, {"position", {{"x", work.right() - 270}, {"y", work.y + 10}}}}));
  EXPECT_EQ(cameras->feeds().size(), 1u) << "moving does not restart the camera";
}

TEST_F(CameraPreviewModuleTest, ShowWithOnlyXKeepsAnExistingPanelWhereItIs) {
  showAndWaitForCamera();
  const QPoint before = module->panel()->pos();
  const Json again = reply(send("show", {{"x", 5}}));
  EXPECT_EQ(again["result"]["visible"], true);
  EXPECT_EQ(module->panel()->pos(), before);
  EXPECT_EQ(cameras->feeds().size(), 1u) << "same source: the camera keeps running";
}

TEST_F(CameraPreviewModuleTest, HideBeforeThePanelIsPresented) {
  const std::string show = send("show");
  const std::string hide = send("hide");
  EXPECT_EQ(reply(hide)["result"], (Json{{"visible", false}}));
  EXPECT_EQ(reply(show)["result"], (Json{{"visible", false}}));
  EXPECT_EQ(module->panel(), nullptr);
  EXPECT_TRUE(registry.currentWindowIDs().empty());
}

TEST_F(CameraPreviewModuleTest, TwoShowsInQuickSuccession) {
  const std::string first = send("show");
  const std::string second = send("show");
  EXPECT_EQ(reply(first)["result"], (Json{{"visible", false}}));
  const Json answer = reply(second);
  EXPECT_EQ(answer["result"]["visible"], true);
  EXPECT_TRUE(answer["result"].contains("position"));
  ASSERT_NE(module->panel(), nullptr);
  EXPECT_EQ(registry.currentWindowIDs().size(), 1u);
}

TEST_F(CameraPreviewModuleTest, ASecondShowTakesOverAPanelStillBeingPresented) {
  // A running recording whose filter update the test completes by hand.
  std::vector<std::function<void(RecordingCaptureWindowRegistry::Failure)>> pending;
  registry.setFilterUpdater(std::nullopt, [&](std::vector<std::uint32_t>, auto done) { pending.push_back(done); });
  const std::string first = send("show");
  ASSERT_TRUE(test::waitUntil([&] { return module->panel() != nullptr && !pending.empty(); }));
  EXPECT_EQ(module->panel()->windowOpacity(), 0.0) << "not shown before it is left out of the recording";
  EXPECT_TRUE(module->panel()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
  const std::string second = send("show", {{"flipped", true}});
  ASSERT_TRUE(test::waitUntil([&] { return module->flipped(); })) << "the second show has begun";
  for (auto& done : std::exchange(pending, {})) done(std::nullopt);

  EXPECT_EQ(reply(first)["result"], (Json{{"visible", false}}));
  EXPECT_EQ(reply(second)["result"]["visible"], true);
  ASSERT_NE(module->panel(), nullptr);
  EXPECT_EQ(module->panel()->windowOpacity(), 1.0);
  EXPECT_TRUE(module->flipped());
  ASSERT_TRUE(cameras->waitForFeeds(1));
  ASSERT_TRUE(test::waitUntil([&] { return module->contentView()->previewLayer() != nullptr; }));
  EXPECT_TRUE(module->contentView()->previewLayer()->isMirrored());
  EXPECT_EQ(cameras->feeds().size(), 1u) << "one camera start, by the show that presented the panel";
  registry.setFilterUpdater();
}

TEST_F(CameraPreviewModuleTest, HideRemovesTheBubble) {
  EXPECT_EQ(reply(send("hide"))["result"], (Json{{"visible", false}})) << "nothing shown";
  showAndWaitForCamera();
  const auto feed = cameras->lastFeed();
  EXPECT_EQ(reply(send("hide"))["result"], (Json{{"visible", false}}));
  EXPECT_EQ(module->panel(), nullptr);
  EXPECT_FALSE(module->tracksMoves());
  EXPECT_TRUE(registry.currentWindowIDs().empty());
  EXPECT_TRUE(test::waitUntil([&] { return feed->isRemoved(); }));
}

TEST_F(CameraPreviewModuleTest, UpdateOfSourceAndMirroring) {
  showAndWaitForCamera({{"deviceId", "cam-desk"}});
  EXPECT_EQ(cameras->lastFeed()->device(), kDesk);

  // Mirroring alone: at once, without a restart.
  EXPECT_EQ(reply(send("update", {{"flipped", true}}))["result"], (Json{{"updated", true}}));
  EXPECT_TRUE(module->contentView()->isMirrored);
  EXPECT_TRUE(module->contentView()->previewLayer()->isMirrored());
  EXPECT_EQ(cameras->feeds().size(), 1u);

  // A null id returns to the default camera.
  reply(send("update", {{"deviceId", nullptr}}));
  ASSERT_TRUE(cameras->waitForFeeds(2));
  EXPECT_EQ(cameras->lastFeed()->device(), kFront);
  EXPECT_EQ(module->source().deviceId, std::nullopt);

  // The same resolution changes nothing, but the key restarts the camera.
  reply(send("update", {{"resolution", "720p"}}));
  ASSERT_TRUE(cameras->waitForFeeds(3));
  EXPECT_EQ(module->source().resolution, "720p");
  EXPECT_TRUE(test::waitUntil([&] { return cameras->feeds()[1]->isRemoved(); })) << "the earlier session ends";
}

TEST_F(CameraPreviewModuleTest, UpdateWithoutAPanelOnlyStoresTheSettings) {
  EXPECT_EQ(reply(send("update", {{"deviceName", "Desk Camera"}, {"flipped", true}, {"x", 1}, {"y", 2}}))["result"],
            (Json{{"updated", true}}));
  EXPECT_EQ(module->source().deviceName, "Desk Camera");
  EXPECT_TRUE(cameras->feeds().empty());
}

TEST_F(CameraPreviewModuleTest, ContentProtection) {
  const Json refused = reply(send("setContentProtection", {{"enabled", "true"}}));
  EXPECT_EQ(refused["success"], false);
  EXPECT_EQ(refused["error"], (Json{{"code", "INVALID_PARAMS"}, {"message", "enabled is required"}}));

  EXPECT_EQ(reply(send("setContentProtection", {{"enabled", true}}))["result"], (Json{{"protected", true}}));
  showAndWaitForCamera();
  EXPECT_EQ(CameraPreviewModule::sharingType(*module->panel()), 0) << "a new panel is made protected";
  EXPECT_EQ(reply(send("setContentProtection", {{"enabled", false}}))["result"], (Json{{"protected", false}}));
  EXPECT_EQ(CameraPreviewModule::sharingType(*module->panel()), 1);
  EXPECT_EQ(registry.currentWindowIDs().size(), 1u) << "still left out of our own recordings";
}

TEST_F(CameraPreviewModuleTest, UnknownMethod) {
  const Json answer = reply(send("zoom"));
  EXPECT_EQ(answer["error"], (Json{{"code", "METHOD_NOT_FOUND"}, {"message", "Unknown method: zoom"}}));
}

TEST_F(CameraPreviewModuleTest, FailedExclusionFromARunningRecordingRemovesThePanel) {
  registry.setFilterUpdater(std::nullopt, [](std::vector<std::uint32_t>, auto done) {
    done(std::string("The screen capture could not resolve recording window IDs: 7"));
  });
  const Json answer = reply(send("show"));
  EXPECT_EQ(answer["error"], (Json{{"code", "CAPTURE_ERROR"},
                                   {"message", "The screen capture could not resolve recording window IDs: 7"}}));
  EXPECT_EQ(module->panel(), nullptr);
  EXPECT_TRUE(registry.currentWindowIDs().empty());

  registry.setFilterUpdater();
  EXPECT_EQ(reply(send("show"))["result"]["visible"], true) << "a new show works";
}

// Camera failures stay inside the bubble.
TEST_F(CameraPreviewModuleTest, CameraProblemsAreShownAsText) {
  struct Case {
    const char* what;
    std::function<void(SyntheticCameraSystem&)> arrange;
    QString text;
  };
  const std::vector<Case> cases{
      {"no camera", [](SyntheticCameraSystem& c) { c.setDevices({}, std::nullopt); }, "No camera found"},
      {"input not created",
       [](SyntheticCameraSystem& c) {
         c.setBehaviour({.openError = CameraInputError{CameraInputError::Kind::accessDenied, "denied"}});
       },
       "Camera access denied"},
      {"input refused", [](SyntheticCameraSystem& c) { c.setBehaviour({.refuseInput = true}); },
       "Could not start camera preview"},
      {"not running after start", [](SyntheticCameraSystem& c) { c.setBehaviour({.failToRun = true}); },
       "Could not start camera preview"},
  };
  for (const auto& c : cases) {
    cameras->setDevices({kFront}, kFront);
    cameras->setBehaviour({});
    c.arrange(*cameras);
    const Json answer = reply(send("show", {{"deviceId", "cam-front"}}));
    EXPECT_EQ(answer["result"]["visible"], true) << c.what;
    ASSERT_TRUE(test::waitUntil([&] { return module->contentView()->errorText() == c.text; }))
        << c.what << ": " << module->contentView()->errorText().toStdString();
    EXPECT_EQ(module->contentView()->previewLayer(), nullptr) << c.what;
    EXPECT_FALSE(module->contentView()->source) << c.what << ": the source is forgotten";
    reply(send("hide"));
  }
}

TEST_F(CameraPreviewModuleTest, RuntimeErrorStopsThePreviewAndTheSameCameraStartsAgain) {
  showAndWaitForCamera({{"deviceId", "cam-front"}});
  cameras->lastFeed()->failAtRuntime();
  ASSERT_TRUE(test::waitUntil([&] { return module->contentView()->errorText() == "Camera preview stopped"; }));
  EXPECT_EQ(module->contentView()->previewLayer(), nullptr);

  reply(send("show", {{"deviceId", "cam-front"}}));
  ASSERT_TRUE(cameras->waitForFeeds(2));
  ASSERT_TRUE(test::waitUntil([&] { return module->contentView()->previewLayer() != nullptr; }));
  EXPECT_TRUE(module->contentView()->errorText().isEmpty()) << "the text goes once the camera runs again";
}

TEST_F(CameraPreviewModuleTest, AStartOvertakenByAStopShowsNothing) {
  showAndWaitForCamera();
  auto* view = module->contentView();
  cameras->setBehaviour({.holdStarts = true});
  view->updateCamera({std::string("cam-desk"), std::nullopt, "720p"});
  ASSERT_TRUE(cameras->waitForFeeds(2));
  const auto slow = cameras->lastFeed();
  ASSERT_TRUE(slow->waitUntilStartHeld());
  view->stopCamera();
  slow->releaseStart();
  view->drainCameraQueue();
  QCoreApplication::processEvents();
  EXPECT_EQ(view->previewLayer(), nullptr);
  EXPECT_TRUE(view->errorText().isEmpty());
  EXPECT_TRUE(slow->isRemoved()) << "the session it had started is ended";
}

TEST_F(CameraPreviewModuleTest, OnlyTheLaterOfTwoQuickCameraUpdatesIsShown) {
  showAndWaitForCamera();
  auto* view = module->contentView();
  cameras->setBehaviour({.holdStarts = true});
  view->updateCamera({std::string("cam-desk"), std::nullopt, "720p"});
  ASSERT_TRUE(cameras->waitForFeeds(2));
  const auto first = cameras->lastFeed();
  ASSERT_TRUE(first->waitUntilStartHeld());
  cameras->setBehaviour({});
  view->updateCamera({std::string("cam-front"), std::nullopt, "720p"});
  first->releaseStart();
  ASSERT_TRUE(cameras->waitForFeeds(3));
  ASSERT_TRUE(test::waitUntil([&] { return view->previewLayer() != nullptr; }));
  EXPECT_TRUE(first->isRemoved());
  EXPECT_EQ(cameras->lastFeed()->device(), kFront);
  EXPECT_TRUE(cameras->lastFeed()->isRunning());
}

}  // namespace
}  // namespace marvokel::daemon
