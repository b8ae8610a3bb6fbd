// What the preview and pins tell the user through notifications, against the
// fake notification server on the test bus.
#include <gtest/gtest.h>

#include "app/windows/pin/PinWindow.h"
#include "app/windows/preview/PreviewTestApp.h"
#include "support/FakeDBusServices.h"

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

  // Polish without a default preset does nothing; with one, the capture is
  // read and decoded first, and that failure is the next thing said.
  window->press_control(id, "preview-polish");
  app.store().update([](config::SettingsConfig& s) {
    config::WallpaperPreset preset;
    preset.id = "p1";
    preset.name = "Ocean";
    s.wallpaper.presets.push_back(preset);
    s.wallpaper.default_preset_id = "p1";
  });
  window->press_control(id, "preview-polish");
  ASSERT_TRUE(toasts.wait_for(3));
  EXPECT_EQ(toasts.at(2), Toast("Copy failed", "could not decode the capture"));
  EXPECT_EQ(window->card(id)->phase, CardPhase::Live);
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
