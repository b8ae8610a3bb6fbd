// An upload to a server that never answers, cancelled from the card on the
// test desktop's X display with real pointer clicks: the transfer ends at
// once (the server sees its connection closed), the user is told, and a
// retry uploads once. The card during the upload goes to
// build/artifacts/preview-uploading.png.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QWindow>

#include "app/windows/preview/PreviewTestApp.h"
#include "common/json/Json.h"
#include "support/FakeDBusServices.h"
#include "support/HttpRecorder.h"

namespace marvokel::preview {
namespace {

using namespace std::chrono_literals;
using json::Json;

const std::filesystem::path kArtifacts = MARVOKEL_ARTIFACTS_DIR;

// Whether the card shows control `control`.
bool shows(const CapturePreviewWindow& window, std::uint64_t id, const std::string& control) {
  const PreviewCard* card = window.card(id);
  if (!card) return false;
  for (const auto& c : window.controls_of(*card))
    if (c.id == control) return true;
  return false;
}

// Moves the pointer onto the control and clicks it, through the X server.
void click(CapturePreviewWindow& window, std::uint64_t id, const std::string& control) {
  const auto box = window.card_rect(id);
  ASSERT_TRUE(box);
  for (const auto& c : window.controls_of(*window.card(id))) {
    if (c.id != control) continue;
    const QPoint at = window.mapToGlobal((box->topLeft() + c.rect.center()).toPoint());
    const auto clicked = test::runXdotool(
        {"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    ASSERT_EQ(clicked.code, 0) << clicked.errors;
    return;
  }
  FAIL() << "the card shows no " << control;
}

TEST(PreviewUploadCancel, AHungUploadEndsAtOnceFromTheCardAndARetryUploadsOnce) {
  test::DirectLocalRequests direct;
  test::HttpRecorder server({.hang = true});
  test::FakeNotificationServer toasts;
  ASSERT_TRUE(toasts.registered()) << "needs the test desktop's session bus";
  PreviewApp app(Platform::Desktop);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test desktop's X display";
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  app.store().update([&](config::SettingsConfig& s) {
    s.cloud.enabled = true;
    s.cloud.active_provider = "rest";
    s.cloud.rest.url = server.base_url() + "/upload";
  });
  CapturePreviewWindow::open(app.context, app.image("shot.png", {800, 500}, QColor(30, 140, 90)));
  auto* window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  ASSERT_EQ(window->devicePixelRatio(), 1) << "clicks go to logical positions";
  const auto id = window->cards().front().id;
  ASSERT_TRUE(test::waitUntil([&] { return !window->card(id)->thumbnail_loading; }));
  QGuiApplication::clipboard()->clear();

  click(*window, id, "preview-upload");
  ASSERT_TRUE(test::waitUntil([&] { return shows(*window, id, "preview-cancel-upload"); }));
  const Json first = server.next_request();
  EXPECT_EQ(first.value("path", ""), "/upload");
  EXPECT_TRUE(window->card(id)->transfer_busy);
  // The picture once the card under the pointer shows its controls fully.
  EXPECT_TRUE(test::waitUntil([&] { return window->card(id)->emphasis >= 1; }));
  const QImage uploading = window->grab().toImage();
  std::filesystem::create_directories(kArtifacts);
  EXPECT_TRUE(uploading.save(QString::fromStdString((kArtifacts / "preview-uploading.png").string())));

  click(*window, id, "preview-cancel-upload");
  // The server answers never and the upload's own limit is two minutes: an
  // end within seconds is the cancel's doing.
  const auto cancelled = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::waitUntil([&] { return !window->card(id)->transfer_busy; }));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 5s);
  EXPECT_EQ(server.next_line(5s), R"({"closed": "/upload"})") << "the connection is still open";
  ASSERT_TRUE(test::waitUntil([&] { return !toasts.shown.empty(); }));
  EXPECT_EQ(toasts.shown.front().summary.toStdString(), "Upload cancelled");
  EXPECT_EQ(toasts.shown.front().body.toStdString(), "The upload of shot.png was stopped.");
  EXPECT_FALSE(shows(*window, id, "preview-cancel-upload"));
  EXPECT_EQ(window->card(id)->phase, CardPhase::Live);
  EXPECT_FALSE(window->card(id)->done_since);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

  // A retry is one new upload, which a second cancel ends the same way.
  click(*window, id, "preview-upload");
  ASSERT_TRUE(test::waitUntil([&] { return shows(*window, id, "preview-cancel-upload"); }));
  EXPECT_EQ(server.next_request().value("path", ""), "/upload");
  EXPECT_EQ(server.next_line(1s), std::nullopt) << "a second request arrived";
  click(*window, id, "preview-cancel-upload");
  ASSERT_TRUE(test::waitUntil([&] { return !window->card(id)->transfer_busy; }));
  EXPECT_EQ(server.next_line(5s), R"({"closed": "/upload"})");
  EXPECT_EQ(window->card(id)->phase, CardPhase::Live);
}

}  // namespace
}  // namespace marvokel::preview
