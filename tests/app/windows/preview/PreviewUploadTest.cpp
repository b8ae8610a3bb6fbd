// An upload to a server that never answers, started from the card on the
// test desktop's X display with real pointer clicks: while it runs the card
// shows the upload button's spinner and nothing else to press for it, and
// once the server is gone the card says the upload failed and stays. The
// card during the upload goes to build/artifacts/preview-uploading.png.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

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

// The root's child the X server gives the pointer's events to, as xdotool
// reports it: the window manager's frame of a managed window.
std::optional<xcb_window_t> window_under_pointer() {
  const auto shown = test::runXdotool({"getmouselocation", "--shell"});
  const auto at = shown.output.find("WINDOW=");
  if (shown.code != 0 || at == std::string::npos) return std::nullopt;
  return static_cast<xcb_window_t>(std::stoul(shown.output.substr(at + 7)));
}

xcb_connection_t* x_connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The root's child that holds `window`: its frame, or itself when unmanaged.
xcb_window_t top_level_of(xcb_window_t window) {
  xcb_connection_t* connection = x_connection();
  if (!connection) return window;
  for (;;) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    if (!tree || tree->parent == tree->root || tree->parent == XCB_NONE) return window;
    window = tree->parent;
  }
}

// Where `local` of the widget's window is on the screen, as the X server has
// the window: Qt's idea of a new window's place can lag behind the window
// manager's on a busy machine (it took 0,0 for a card at the bottom right).
std::optional<QPoint> on_screen(const QWidget& window, QPoint local) {
  xcb_connection_t* connection = x_connection();
  if (!connection) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window.winId());
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr), &std::free);
  if (!tree) return std::nullopt;
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> moved(
      xcb_translate_coordinates_reply(
          connection,
          xcb_translate_coordinates(connection, id, tree->root, static_cast<std::int16_t>(local.x()),
                                    static_cast<std::int16_t>(local.y())),
          nullptr),
      &std::free);
  if (!moved) return std::nullopt;
  return QPoint(moved->dst_x, moved->dst_y);
}

// Moves the pointer onto the control and clicks it, through the X server,
// once the card has come in and the window's shape takes the pointer there:
// a card still fading in is cut to the little it paints, and a click there
// goes to the desktop beneath.
void click(CapturePreviewWindow& window, std::uint64_t id, const std::string& control) {
  ASSERT_TRUE(test::waitUntil([&] { return window.card(id) && !window.card(id)->slide; }));
  const auto box = window.card_rect(id);
  ASSERT_TRUE(box);
  for (const auto& c : window.controls_of(*window.card(id))) {
    if (c.id != control) continue;
    const auto place = on_screen(window, (box->topLeft() + c.rect.center()).toPoint());
    ASSERT_TRUE(place) << "needs the test desktop's X display";
    const QPoint at = *place;
    const auto moved = test::runXdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
    ASSERT_EQ(moved.code, 0) << moved.errors;
    const xcb_window_t preview = top_level_of(static_cast<xcb_window_t>(window.winId()));
    ASSERT_TRUE(test::waitUntil([&] { return window_under_pointer() == preview; }))
        << "the pointer at " << at.x() << "," << at.y() << " is over window " << window_under_pointer().value_or(0)
        << ", not the preview's " << preview;
    const auto clicked = test::runXdotool({"click", "1"});
    ASSERT_EQ(clicked.code, 0) << clicked.errors;
    return;
  }
  FAIL() << "the card shows no " << control;
}

// The upload button's state as the card draws it: none when it is not there.
std::optional<bool> upload_spinner(const CapturePreviewWindow& window, std::uint64_t id) {
  const PreviewCard* card = window.card(id);
  if (!card) return std::nullopt;
  for (const auto& c : window.controls_of(*card))
    if (c.id == "preview-upload") return c.spinner;
  return std::nullopt;
}

TEST(PreviewUpload, AHungUploadSpinsOnTheUploadButtonUntilItEnds) {
  test::DirectLocalRequests direct;
  std::optional<test::HttpRecorder> server(std::in_place, test::HttpRecorder::Options{.hang = true});
  test::FakeNotificationServer toasts;
  ASSERT_TRUE(toasts.registered()) << "needs the test desktop's session bus";
  PreviewApp app(Platform::Desktop);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "needs the test desktop's X display";
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  app.store().update([&](config::SettingsConfig& s) {
    s.cloud.enabled = true;
    s.cloud.active_provider = "rest";
    s.cloud.rest.url = server->base_url() + "/upload";
  });
  CapturePreviewWindow::open(app.context, app.image("shot.png", {800, 500}, QColor(30, 140, 90)));
  auto* window = CapturePreviewWindow::find_open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  ASSERT_EQ(window->devicePixelRatio(), 1) << "clicks go to logical positions";
  const auto id = window->cards().front().id;
  ASSERT_TRUE(test::waitUntil([&] { return !window->card(id)->thumbnail_loading; }));
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(upload_spinner(*window, id), false);

  click(*window, id, "preview-upload");
  // The click reaches the card through the event loop, which waitUntil runs.
  ASSERT_TRUE(test::waitUntil([&] { return upload_spinner(*window, id) == true; }));
  EXPECT_TRUE(window->card(id)->transfer_busy);
  const Json first = server->next_request();
  EXPECT_EQ(first.value("path", ""), "/upload");
  // The card keeps its own pills; there is nothing else to press for the upload.
  std::vector<std::string> pills;
  for (const auto& c : window->controls_of(*window->card(id)))
    if (c.kind == ControlKind::Pill) pills.push_back(c.id);
  EXPECT_EQ(pills, (std::vector<std::string>{"preview-edit", "preview-polish"}));
  EXPECT_FALSE(shows(*window, id, "preview-uploading"));
  EXPECT_FALSE(shows(*window, id, "preview-cancel-upload"));
  // The picture once the card under the pointer shows its controls fully.
  EXPECT_TRUE(test::waitUntil([&] { return window->card(id)->emphasis >= 1; }));
  const QImage uploading = window->grab().toImage();
  std::filesystem::create_directories(kArtifacts);
  EXPECT_TRUE(uploading.save(QString::fromStdString((kArtifacts / "preview-uploading.png").string())));

  // A second press while it runs starts no second upload.
  click(*window, id, "preview-upload");
  std::optional<std::string> second;
  EXPECT_FALSE(test::waitUntil([&] { return (second = server->next_line(0ms)).has_value(); }, 1s))
      << "a second request arrived: " << second.value_or("");
  EXPECT_TRUE(toasts.shown.empty());

  // The server goes away: the upload fails, the card says so and stays.
  server.reset();
  ASSERT_TRUE(test::waitUntil([&] { return !window->card(id)->transfer_busy; }));
  ASSERT_TRUE(test::waitUntil([&] { return !toasts.shown.empty(); }));
  EXPECT_EQ(toasts.shown.front().summary.toStdString(), "Upload failed");
  EXPECT_FALSE(toasts.shown.front().body.isEmpty());
  EXPECT_EQ(upload_spinner(*window, id), false);
  EXPECT_EQ(window->card(id)->phase, CardPhase::Live);
  EXPECT_FALSE(window->card(id)->done_since);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

}  // namespace
}  // namespace marvokel::preview
