// What the preview and pins tell the user through notifications, against the
// fake notification server on the test bus.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <fmt/format.h>

#include "app/windows/pin/PinWindow.h"
#include "app/windows/preview/PreviewTestApp.h"
#include "support/FakeDBusServices.h"
#include "support/HttpRecorder.h"

namespace marvokel::preview {
namespace {

struct Toasts {
  test::FakeNotificationServer server;
  bool wait_for(std::size_t count) {
    return test::run_until([&] { return server.shown.size() >= count; });
  }
  std::pair<std::string, std::string> at(std::size_t i) const {
    return {server.shown[i].summary.toStdString(), server.shown[i].body.toStdString()};
  }
};

using Toast = std::pair<std::string, std::string>;

// Clicks the card's control with the mouse where the card draws it, once the
// card has come into its place.
void click(CapturePreviewWindow& window, std::uint64_t id, const std::string& control) {
  window.show();
  window.advance(Clock::now() + std::chrono::seconds(1));
  const auto box = window.card_rect(id);
  ASSERT_TRUE(box);
  for (const auto& c : window.controls_of(*window.card(id))) {
    if (c.id != control) continue;
    QTest::mouseClick(&window, Qt::LeftButton, {}, (box->topLeft() + c.rect.center()).toPoint());
    return;
  }
  FAIL() << "the card shows no " << control;
}

TEST(PreviewToasts, FailedActionsSayWhatWentWrongAndTheCardStays) {
  PreviewApp app;
  Toasts toasts;
  ASSERT_TRUE(toasts.server.registered()) << "needs the test desktop's session bus";
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  app.tree.add({"broken.png"});
  CapturePreviewWindow::open(app.context, app.tree / "broken.png");
  auto* window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);
  const auto id = window->cards().front().id;

  window->press_control(id, "preview-copy");
  ASSERT_TRUE(toasts.wait_for(1));
  EXPECT_EQ(toasts.at(0), Toast("Copy failed", "could not decode the capture"));

  window->press_control(id, "preview-upload");
  ASSERT_TRUE(toasts.wait_for(2));
  EXPECT_EQ(toasts.at(1), Toast("Upload failed", "cloud upload is turned off in settings"));
  EXPECT_FALSE(window->card(id)->transfer_busy);
  EXPECT_EQ(window->card(id)->phase, CardPhase::Live);

  // Polish without a default preset does nothing: no copy starts and no
  // toast comes (the next toast is the one below). With one, the capture is
  // read and decoded first.
  QGuiApplication::clipboard()->setText("before");
  click(*window, id, "preview-polish");
  EXPECT_FALSE(window->card(id)->copying);
  EXPECT_EQ(window->card(id)->phase, CardPhase::Live);
  app.store().update([](config::SettingsConfig& s) {
    config::WallpaperPreset preset;
    preset.id = "p1";
    preset.name = "Ocean";
    s.wallpaper.presets.push_back(preset);
    s.wallpaper.default_preset_id = "p1";
  });
  click(*window, id, "preview-polish");
  EXPECT_TRUE(window->card(id)->copying);
  ASSERT_TRUE(toasts.wait_for(3));
  EXPECT_EQ(toasts.at(2), Toast("Copy failed", "could not decode the capture"));
  EXPECT_EQ(window->card(id)->phase, CardPhase::Live);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST(PreviewToasts, ADeleteFromTheCardThatWorksTellsNothing) {
  PreviewApp app;
  Toasts toasts;
  ASSERT_TRUE(toasts.server.registered()) << "needs the test desktop's session bus";
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  ASSERT_TRUE(app.store().snapshot().general.show_deletion_notifications) << "on by default";
  const auto shot = app.image("doomed.png");
  CapturePreviewWindow::open(app.context, shot);
  auto* window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);
  const auto id = window->cards().front().id;
  click(*window, id, "preview-delete");
  ASSERT_TRUE(test::run_until([] { return CapturePreviewWindow::find_open() == nullptr; }))
      << "the card leaves and the window closes";
  EXPECT_FALSE(std::filesystem::exists(shot));

  // A recording's card the same.
  const auto bundle = app.tree / "take.marvokel";
  std::filesystem::create_directories(bundle);
  app.tree.add({"take.marvokel/recording.mp4"});
  const auto recording = next_card_id();
  PreviewCard card = recording_card(recording, bundle, Clock::now());
  card.saving = false;
  const Generation generation = card.generation;
  CapturePreviewWindow::build_window(app.context, recording, generation, std::move(card));
  window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);
  click(*window, recording, "preview-delete");
  ASSERT_TRUE(test::run_until([] { return CapturePreviewWindow::find_open() == nullptr; }));
  EXPECT_FALSE(std::filesystem::exists(bundle));

  // A failing copy on a new card: its toast is the first one shown, so the
  // deletes posted none before it.
  app.tree.add({"broken.png"});
  CapturePreviewWindow::open(app.context, app.tree / "broken.png");
  window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);
  click(*window, window->cards().front().id, "preview-copy");
  ASSERT_TRUE(toasts.wait_for(1));
  EXPECT_EQ(toasts.at(0), Toast("Copy failed", "could not decode the capture"));
}

TEST(PreviewToasts, AVideoExportThatFailsSaysWhy) {
  PreviewApp app;
  Toasts toasts;
  ASSERT_TRUE(toasts.server.registered()) << "needs the test desktop's session bus";
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  std::filesystem::create_directories(app.tree / "rec.marvokel");  // no movie inside
  const auto id = next_card_id();
  PreviewCard card = recording_card(id, app.tree / "rec.marvokel", Clock::now());
  card.saving = false;
  const Generation generation = card.generation;
  CapturePreviewWindow::build_window(app.context, id, generation, std::move(card));
  auto* window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);
  window->press_control(id, "preview-copy-video");
  ASSERT_TRUE(toasts.wait_for(1));
  EXPECT_EQ(toasts.at(0), Toast("Export failed", "the recording could not be decoded"));
  EXPECT_FALSE(window->card(id)->transfer_busy);
}

// The upload's outcome is the user's even when its card left meanwhile (a
// fifth capture pushed it out): the failure is still told.
TEST(PreviewToasts, AnUploadWhoseCardWasPushedOutStillTellsItsOutcome) {
  test::DirectLocalRequests direct;
  std::optional<test::HttpRecorder> server(std::in_place, test::HttpRecorder::Options{.hang = true});
  PreviewApp app;
  Toasts toasts;
  ASSERT_TRUE(toasts.server.registered()) << "needs the test desktop's session bus";
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  app.store().update([&](config::SettingsConfig& s) {
    s.cloud.enabled = true;
    s.cloud.active_provider = "rest";
    s.cloud.rest.url = server->base_url() + "/upload";
  });
  CapturePreviewWindow::open(app.context, app.image("first.png"));
  auto* window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);
  const auto id = window->cards().front().id;
  window->press_control(id, "preview-upload");
  ASSERT_TRUE(window->card(id)->transfer_busy);
  EXPECT_EQ(server->next_request().value("path", ""), "/upload");

  for (int i = 0; i < 4; ++i) CapturePreviewWindow::open(app.context, app.image(fmt::format("next{}.png", i)));
  ASSERT_TRUE(test::run_until([&] { return window->card(id) == nullptr; })) << "the oldest card leaves";

  server.reset();
  ASSERT_TRUE(toasts.wait_for(1));
  EXPECT_EQ(toasts.at(0).first, "Upload failed");
  EXPECT_FALSE(toasts.at(0).second.empty());
}

TEST(PreviewToasts, APinOfAnUnreadableFileSaysWhichFile) {
  PreviewApp app;
  Toasts toasts;
  ASSERT_TRUE(toasts.server.registered()) << "needs the test desktop's session bus";
  const auto missing = app.tree / "gone.png";
  pin::PinWindow::open_for_path(app.context, missing);
  ASSERT_TRUE(toasts.wait_for(1));
  EXPECT_EQ(toasts.at(0).first, "Pin failed");
  EXPECT_TRUE(toasts.at(0).second.starts_with(missing.string() + ": ")) << toasts.at(0).second;
  EXPECT_TRUE(pin::PinWindow::open_pins().empty());
}

}  // namespace
}  // namespace marvokel::preview
