// The preview window on the offscreen platform: opening, placement, cards
// coming and going, pictures, the auto-dismiss countdown and the actions.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <fstream>
#include <thread>

#include "app/editor/window/PersistedEditorState.h"
#include "app/history_store/HistoryFile.h"
#include "app/history_store/HistoryStore.h"

#include "app/main/CommandLine.h"
#include "support/HttpRecorder.h"
#include "support/LoggedErrors.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/preview/PreviewTestApp.h"

namespace marvokel::preview {
namespace {

using namespace std::chrono_literals;

CapturePreviewWindow& open_window() {
  auto* window = CapturePreviewWindow::find_open();
  EXPECT_NE(window, nullptr);
  return *window;
}

bool picture_settled(std::uint64_t id) {
  auto* window = CapturePreviewWindow::find_open();
  const PreviewCard* card = window ? window->card(id) : nullptr;
  return card && !card->thumbnail_loading;
}

TEST(CapturePreview, CapturesShareOneWindowInTheCornerThatGrowsWithItsCards) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  CapturePreviewWindow::open(app.context, app.image("a.png"));
  auto& window = open_window();
  EXPECT_EQ(registry::window_handle(registry::WindowKind::CapturePreview)->window(), &window);
  EXPECT_EQ(window.windowTitle(), "Marvokel capture preview");
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.geometry(), QRect(1692, 912, 208, 148));
  ASSERT_EQ(window.cards().size(), 1u);
  const PreviewCard& first = window.cards().front();
  EXPECT_FALSE(first.saving) << "no completion signal, no saving label";
  EXPECT_EQ(first.load_counter, 1u);
  EXPECT_FALSE(first.is_recording);

  CapturePreviewWindow::open(app.context, app.image("b.png"));
  EXPECT_EQ(CapturePreviewWindow::find_open(), &window);
  ASSERT_EQ(window.cards().size(), 2u);
  EXPECT_GT(window.cards()[1].id, window.cards()[0].id);
  EXPECT_EQ(window.geometry(), QRect(1692, 760, 208, 300)) << "grown upwards, the corner kept";

  // A setting change re-places the open window.
  app.set_preview([](auto& p) { p.corner = "top-left"; });
  CapturePreviewWindow::refresh_placement(app.context);
  EXPECT_EQ(window.geometry(), QRect(20, 20, 208, 300));
}

TEST(CapturePreview, AFifthCapturePushesOutTheOldestAndTheWindowKeepsFourCards) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto path = app.image("shot.png");
  for (int i = 0; i < 5; ++i) CapturePreviewWindow::open(app.context, path);
  auto& window = open_window();
  ASSERT_EQ(window.cards().size(), 5u);
  EXPECT_EQ(window.cards()[0].phase, CardPhase::Leaving);
  EXPECT_FALSE(window.cards()[0].leave_keep_emphasis) << "pushed out as an expiry";
  EXPECT_EQ(window.geometry().height(), 604);
  const auto first_id = window.cards()[0].id;
  ASSERT_TRUE(test::run_until([&] { return window.card(first_id) == nullptr; }));
  EXPECT_EQ(window.cards().size(), 4u);
  EXPECT_EQ(window.geometry(), QRect(1692, 456, 208, 604));
}

TEST(CapturePreview, DismissingTheLastCardClosesTheWindowAndTheNextCaptureOpensANewOne) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  CapturePreviewWindow::open(app.context, app.image("a.png"));
  auto& window = open_window();
  const auto id = window.cards().front().id;
  window.press_control(id, "preview-close");
  EXPECT_EQ(window.card(id)->phase, CardPhase::Leaving);
  EXPECT_TRUE(window.card(id)->leave_keep_emphasis);
  window.dismiss_card(id, false);  // already leaving: nothing changes
  EXPECT_TRUE(window.card(id)->leave_keep_emphasis);
  ASSERT_TRUE(test::run_until([] { return CapturePreviewWindow::find_open() == nullptr; }));
  EXPECT_FALSE(registry::is_open(registry::WindowKind::CapturePreview));
  CapturePreviewWindow::open(app.context, app.image("b.png"));
  ASSERT_NE(CapturePreviewWindow::find_open(), nullptr);
  EXPECT_EQ(CapturePreviewWindow::find_open()->cards().size(), 1u);
}

TEST(CapturePreview, TheSavingLabelStaysUntilTheSignalFiresOrItsSenderIsDropped) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  auto [fired_sender, fired_receiver] = thread::make_one_shot();
  auto [dropped_sender, dropped_receiver] = thread::make_one_shot();
  CapturePreviewWindow::open(app.context, app.image("a.png"), std::move(fired_receiver));
  CapturePreviewWindow::open(app.context, app.image("b.png"), std::move(dropped_receiver));
  auto& window = open_window();
  const auto first = window.cards()[0].id;
  const auto second = window.cards()[1].id;
  EXPECT_TRUE(window.card(first)->saving);
  EXPECT_TRUE(window.card(second)->saving);
  EXPECT_TRUE(window.card(first)->busy());
  // A saving card refuses actions but can always be closed.
  window.press_control(first, "preview-edit");
  EXPECT_TRUE(app.actions.calls.empty());

  std::thread([s = std::move(fired_sender)]() mutable { s.fire(); }).join();
  ASSERT_TRUE(test::run_until([&] { return !window.card(first)->saving; }));
  EXPECT_TRUE(window.card(second)->saving);
  { auto gone = std::move(dropped_sender); }
  ASSERT_TRUE(test::run_until([&] { return !window.card(second)->saving; }));

  auto [late_sender, late_receiver] = thread::make_one_shot();
  CapturePreviewWindow::open(app.context, app.image("c.png"), std::move(late_receiver));
  const auto third = window.cards()[2].id;
  window.press_control(third, "preview-close");
  EXPECT_EQ(window.card(third)->phase, CardPhase::Leaving);
  late_sender.fire();  // the card is gone by the time this arrives: nothing breaks
  ASSERT_TRUE(test::run_until([&] { return window.card(third) == nullptr; }));
}

TEST(CapturePreview, PicturesArriveInTheBackgroundAndStartTheCountdown) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  CapturePreviewWindow::open(app.context, app.image("a.png"));
  CapturePreviewWindow::open(app.context, app.tree / "missing.png");
  auto& window = open_window();
  const auto good = window.cards()[0].id;
  const auto bad = window.cards()[1].id;
  ASSERT_TRUE(test::run_until([&] { return picture_settled(good) && picture_settled(bad); }));
  ASSERT_TRUE(window.card(good)->thumbnail);
  EXPECT_EQ(window.card(good)->thumbnail->size(), QSize(200, 140));
  EXPECT_TRUE(window.card(good)->backdrop);
  EXPECT_EQ(QColor(window.card(good)->thumbnail->pixel(100, 70)), QColor(40, 120, 200));
  EXPECT_FALSE(window.card(good)->thumbnail_cancel) << "the cancel token is dropped once loaded";
  EXPECT_FALSE(window.card(bad)->thumbnail) << "an unreadable file leaves the image icon";
  // Auto-dismiss off: the picture bumps the generation once and starts no timer.
  EXPECT_EQ(window.card(good)->generation->load(), 1u);
  EXPECT_EQ(window.card(bad)->generation->load(), 1u);
}

TEST(CapturePreview, ACardNobodyTouchesLeavesWhenItsCountdownEnds) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss_seconds = 0.05; });
  CapturePreviewWindow::open(app.context, app.image("a.png"));
  auto& window = open_window();
  const auto id = window.cards().front().id;
  ASSERT_TRUE(test::run_until([&] { return picture_settled(id); }));
  EXPECT_EQ(window.card(id)->generation->load(), 2u) << "picture, then the timer's start";
  ASSERT_TRUE(test::run_until([] { return CapturePreviewWindow::find_open() == nullptr; }));
}

TEST(CapturePreview, ThePointerOnACardKeepsItAndEachEntryAndExitRestartsTheCountdown) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss_seconds = 60; });
  CapturePreviewWindow::open(app.context, app.image("a.png"));
  auto& window = open_window();
  const auto id = window.cards().front().id;
  ASSERT_TRUE(test::run_until([&] { return picture_settled(id); }));
  window.advance(Clock::now() + 1s);  // appear done
  const auto box = *window.card_rect(id);
  const auto before = window.card(id)->generation->load();

  QEnterEvent enter(box.center(), box.center(), window.mapToGlobal(box.center()));
  QCoreApplication::sendEvent(&window, &enter);
  EXPECT_TRUE(window.window_hovered());
  EXPECT_TRUE(window.card(id)->hovered);
  const auto hovered_generation = window.card(id)->generation->load();
  EXPECT_EQ(hovered_generation, before + 1) << "entering restarts the countdown";
  EXPECT_EQ(window.auto_dismiss_check(id, hovered_generation), DismissStep::Wait);
  EXPECT_EQ(window.auto_dismiss_check(id, before), DismissStep::Stop) << "an older timer is dead";

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&window, &leave);
  EXPECT_FALSE(window.card(id)->hovered);
  const auto left_generation = window.card(id)->generation->load();
  EXPECT_EQ(left_generation, hovered_generation + 1) << "leaving restarts it again";
  // Offscreen windows are exposed while shown: an idle card is dismissed.
  EXPECT_EQ(window.auto_dismiss_check(id, left_generation), DismissStep::Dismiss);
  window.hide();
  EXPECT_EQ(window.auto_dismiss_check(id, left_generation), DismissStep::Stop) << "not on screen";
}

// The tip follows the control under the pointer: Polish names the starred
// preset; a control without a tip shows none (not Polish's); a preset removed
// meanwhile is no longer named.
TEST(CapturePreview, TheTipIsTheHoveredControlsOwnAndCurrent) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  app.store().update([](config::SettingsConfig& s) {
    config::WallpaperPreset preset;
    preset.id = "ocean";
    preset.name = "Ocean";
    s.wallpaper.presets.push_back(preset);
    s.wallpaper.default_preset_id = "ocean";
  });
  CapturePreviewWindow::open(app.context, app.image("a.png"));
  auto& window = open_window();
  window.show();
  const auto id = window.cards().front().id;
  ASSERT_TRUE(test::run_until([&] { return picture_settled(id); }));
  window.advance(Clock::now() + 1s);
  const auto box = *window.card_rect(id);
  const auto at = [&](const std::string& control) {
    for (const auto& c : window.controls_of(*window.card(id)))
      if (c.id == control) return (box.topLeft() + c.rect.center()).toPoint();
    ADD_FAILURE() << "no control " << control;
    return QPoint();
  };
  const auto tip = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };

  QTest::mouseMove(&window, at("preview-polish"));
  ASSERT_TRUE(test::run_until([&] { return tip().contains("Ocean"); })) << tip().toStdString();
  QTest::mouseMove(&window, at("preview-edit"));
  EXPECT_TRUE(test::run_until([&] { return tip().isEmpty(); })) << "Edit shows " << tip().toStdString();

  QTest::mouseMove(&window, at("preview-polish"));
  ASSERT_TRUE(test::run_until([&] { return tip().contains("Ocean"); }));
  app.store().update([](config::SettingsConfig& s) {
    s.wallpaper.presets.clear();
    s.wallpaper.default_preset_id.reset();
  });
  QTest::mouseMove(&window, at("preview-polish") + QPoint(1, 0));
  EXPECT_TRUE(test::run_until([&] { return !tip().contains("Ocean"); })) << "the removed preset is still named";
}

TEST(CapturePreview, DismissingTheMiddleCardSlidesTheNewestIntoItsSlot) {
  PreviewApp app;
  app.set_preview([](auto& p) {
    p.auto_dismiss = false;
    p.corner = "top-right";
  });
  for (const char* name : {"a.png", "b.png", "c.png"}) CapturePreviewWindow::open(app.context, app.image(name));
  auto& window = open_window();
  const auto start = Clock::now();
  window.advance(start + 1s);
  const auto middle = window.cards()[1].id;
  const auto newest = window.cards()[2].id;
  EXPECT_EQ(window.cards()[0].layout_y, slot_top(0));
  EXPECT_EQ(window.card(middle)->layout_y, slot_top(1));
  EXPECT_EQ(window.card(newest)->layout_y, slot_top(2));

  window.dismiss_card(middle, true);
  const auto dismissed = Clock::now();
  window.advance(dismissed + 60ms);
  const double halfway = *window.card(newest)->layout_y;
  EXPECT_LT(halfway, slot_top(2));
  EXPECT_GT(halfway, slot_top(1));
  EXPECT_EQ(window.card(middle)->layout_y, slot_top(1)) << "the leaving card fades in place";
  window.advance(dismissed + 1s);
  EXPECT_EQ(window.card(newest)->layout_y, slot_top(1));
  ASSERT_TRUE(test::run_until([&] { return window.card(middle) == nullptr; }));
  EXPECT_EQ(window.geometry().height(), 300);
}

// Copy puts the capture as it was taken on the clipboard, not the edit kept
// with its history entry (a padded backdrop here).
TEST(CapturePreview, CopyPutsThePngOnTheClipboardAndSendsTheCardAway) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto path = app.image("shot.png", {64, 48}, QColor(250, 10, 30));
  std::filesystem::create_directories(app.tree / "config");
  std::ofstream(app.tree / "config" / "history.json")
      << R"([{"id":"h1","timestamp":1,"originalPath":")" << path.string()
      << R"(","type":"screenshot","editorState":{"annotations":[],"wallpaper":{"padding":40,)"
      << R"("gradient":{"id":"calm","colors":["#102030","#102030"],"angle":90}},"layers":[]}}])";
  ASSERT_EQ(editor::PersistedEditorState::load(path.string()).wallpaper.padding, 40);
  CapturePreviewWindow::open(app.context, path);
  CapturePreviewWindow::open(app.context, path);
  auto& window = open_window();
  const auto first = window.cards()[0].id;
  const auto second = window.cards()[1].id;
  QGuiApplication::clipboard()->clear();

  window.press_control(first, "preview-copy");
  EXPECT_TRUE(window.card(first)->copying);
  window.press_control(second, "preview-copy");
  EXPECT_FALSE(window.card(second)->copying) << "one image copy at a time";
  window.press_control(first, "preview-delete");
  EXPECT_FALSE(window.card(first)->deleting) << "a copying card is busy";
  window.press_control(first, "preview-close");
  EXPECT_EQ(window.card(first)->phase, CardPhase::Live) << "a busy card cannot be closed";

  ASSERT_TRUE(test::run_until([&] { return window.card(first)->phase == CardPhase::Leaving; }));
  EXPECT_FALSE(window.card(first)->copying);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->hasFormat("image/png"));
  const QImage copied = QImage::fromData(data->data("image/png"), "PNG");
  EXPECT_EQ(copied.size(), QSize(64, 48));
  EXPECT_EQ(QColor(copied.pixel(10, 10)), QColor(250, 10, 30));
  EXPECT_EQ(window.card(second)->phase, CardPhase::Live);
}

// Polish copies the capture dressed in the starred preset: padding in the
// preset's gradient around the picture. Without a starred preset nothing is
// copied and the card stays.
TEST(CapturePreview, PolishCopiesWithTheDefaultPreset) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto path = app.image("shot.png", {64, 48}, QColor(250, 10, 30));
  CapturePreviewWindow::open(app.context, path);
  auto& window = open_window();
  const auto id = window.cards()[0].id;
  QGuiApplication::clipboard()->clear();

  window.press_control(id, "preview-polish");
  EXPECT_FALSE(window.card(id)->copying);
  EXPECT_EQ(window.card(id)->phase, CardPhase::Live);
  const QMimeData* nothing = QGuiApplication::clipboard()->mimeData();
  EXPECT_TRUE(nothing == nullptr || !nothing->hasFormat("image/png"));

  app.store().update([](config::SettingsConfig& s) {
    config::WallpaperPreset preset;
    preset.id = "calm";
    preset.name = "Calm";
    preset.gradient = config::GradientOption{"calm", {"#102030", "#102030"}, 90};
    preset.padding = 40;
    s.wallpaper.presets.push_back(preset);
    s.wallpaper.default_preset_id = "calm";
  });
  window.press_control(id, "preview-polish");
  EXPECT_TRUE(window.card(id)->copying);
  ASSERT_TRUE(test::run_until([&] { return window.card(id)->phase == CardPhase::Leaving; }));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->hasFormat("image/png"));
  const QImage copied = QImage::fromData(data->data("image/png"), "PNG");
  ASSERT_FALSE(copied.isNull());
  EXPECT_GT(copied.width(), 64);
  EXPECT_GT(copied.height(), 48);
  const auto near = [](QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) <= 6 && std::abs(qGreen(a) - b.green()) <= 6 && std::abs(qBlue(a) - b.blue()) <= 6;
  };
  EXPECT_TRUE(near(copied.pixel(copied.width() / 2, copied.height() / 2), QColor(250, 10, 30)));
  EXPECT_TRUE(near(copied.pixel(2, copied.height() / 2), QColor(0x10, 0x20, 0x30)))
      << QColor(copied.pixel(2, copied.height() / 2)).name().toStdString();
}

TEST(CapturePreview, AFailedCopyLeavesTheCardUsable) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  app.tree.add({"broken.png"});
  CapturePreviewWindow::open(app.context, app.tree / "broken.png");
  auto& window = open_window();
  const auto id = window.cards().front().id;
  window.press_control(id, "preview-copy");
  ASSERT_TRUE(test::run_until([&] { return !window.card(id)->copying; }));
  EXPECT_EQ(window.card(id)->phase, CardPhase::Live);
}

// Upload goes to the cloud storage of the settings: the link lands on the
// clipboard and the card leaves after its done check; a refused upload leaves
// the card as it was.
TEST(CapturePreview, UploadPutsTheLinkOnTheClipboardOrLeavesTheCardUsable) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  test::DirectLocalRequests direct;
  test::HttpRecorder server({.status = 200, .body = "https://files.example/shot.png\n"});
  const auto path = app.image("shot.png", {32, 24});
  CapturePreviewWindow::open(app.context, path);
  auto& window = open_window();
  const auto id = window.cards().front().id;

  window.press_control(id, "preview-upload");
  ASSERT_TRUE(test::run_until([&] { return !window.card(id)->transfer_busy; }));
  EXPECT_FALSE(window.card(id)->done_since) << "uploading is turned off: no done check";
  EXPECT_EQ(window.card(id)->phase, CardPhase::Live);

  app.store().update([&](config::SettingsConfig& s) {
    s.cloud.enabled = true;
    s.cloud.active_provider = "rest";
    s.cloud.rest.url = server.base_url() + "/upload";
    s.cloud.rest.response_is_plain_text = true;
    s.cloud.rest.response_url_path = "";
  });
  QGuiApplication::clipboard()->clear();
  window.press_control(id, "preview-upload");
  EXPECT_TRUE(window.card(id)->transfer_busy);
  ASSERT_TRUE(test::run_until([&] { return window.card(id)->done_since.has_value(); }));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "https://files.example/shot.png");
  const auto request = server.next_request();
  EXPECT_EQ(request.at("method"), "POST");
  EXPECT_EQ(request.at("path"), "/upload");
  ASSERT_TRUE(test::run_until([&] { return !window.card(id) || window.card(id)->phase == CardPhase::Leaving; }));
}

TEST(CapturePreview, EditHandsTheFileToTheEditorAndADoubleClickDoesTheSame) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto path = app.image("shot.png");
  CapturePreviewWindow::open(app.context, path);
  CapturePreviewWindow::open(app.context, path);
  auto& window = open_window();
  const auto first = window.cards()[0].id;
  const auto second = window.cards()[1].id;
  window.press_control(first, "preview-edit");
  EXPECT_EQ(window.card(first)->phase, CardPhase::Leaving);
  EXPECT_TRUE(window.card(first)->leave_keep_emphasis);
  window.advance(Clock::now() + 1s);
  const auto box = *window.card_rect(second);
  // On the picture, away from the controls.
  const QPointF inside = box.topLeft() + QPointF(100, 100);
  QMouseEvent double_click(QEvent::MouseButtonDblClick, inside, window.mapToGlobal(inside), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &double_click);
  EXPECT_EQ(window.card(second)->phase, CardPhase::Leaving);
  EXPECT_EQ(app.actions.calls, (std::vector<std::string>{"image " + path.string() + " activate",
                                                         "image " + path.string() + " activate"}));
}

TEST(CapturePreview, ADragCarriesTheCaptureAsOneFileUrl) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto path = app.image("with space.png");
  CapturePreviewWindow::open(app.context, path);
  auto& window = open_window();
  std::unique_ptr<QMimeData> data(window.drag_data(window.cards().front().id));
  ASSERT_TRUE(data);
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_EQ(data->urls().front(), QUrl::fromLocalFile(QString::fromStdString(path.string())));
  EXPECT_EQ(window.cards().front().phase, CardPhase::Live) << "the card is not changed by a drag";
}

TEST(CapturePreview, ARecordingCardShowsItsIconAndStaysSavingUntilItsSignal) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  std::filesystem::create_directories(app.tree / "rec.marvokel");
  const auto id = next_card_id();
  PreviewCard card = recording_card(id, app.tree / "rec.marvokel", Clock::now());
  auto [sender, receiver] = thread::make_one_shot();
  const Generation generation = card.generation;
  CapturePreviewWindow::build_window(app.context, id, generation, std::move(card));
  CapturePreviewWindow::watch_saving(id, std::move(receiver), app.context);
  auto& window = open_window();
  window.start_live_preview(id);
  ASSERT_TRUE(test::run_until([&] { return !window.card(id)->thumbnail_loading; }));
  EXPECT_FALSE(window.card(id)->thumbnail);
  EXPECT_TRUE(window.card(id)->saving);
  sender.fire();
  ASSERT_TRUE(test::run_until([&] { return !window.card(id)->saving; }));
  // The bundle holds no movie: the export runs in the background, fails, and the card stays.
  window.press_control(id, "preview-copy-video");
  EXPECT_TRUE(window.card(id)->transfer_busy);
  ASSERT_TRUE(test::run_until([&] { return !window.card(id)->transfer_busy; }));
  EXPECT_FALSE(window.card(id)->export_cancel);
  EXPECT_EQ(window.card(id)->phase, CardPhase::Live);
  EXPECT_FALSE(std::filesystem::exists(app.tree / "rec-exported.mp4"));
}

TEST(CapturePreview, TheCommandLinePreviewOpensACardWithoutSavingLabel) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto path = app.image("cli.png");
  main::act_on_command_line(app.context, {"marvokel-app", "--preview-window", "capture-preview", path.string()});
  auto& window = open_window();
  ASSERT_EQ(window.cards().size(), 1u);
  EXPECT_EQ(window.cards().front().path, path);
  EXPECT_FALSE(window.cards().front().saving);
}

}  // namespace
}  // namespace marvokel::preview

namespace marvokel::preview {
namespace {

TEST(PreviewDelete, EachOutcomeHasItsToastAndDecidesWhetherTheCardLeaves) {
  using Kind = history_store::HistoryDeleteOutcome::Kind;
  struct Case {
    history_store::HistoryDeleteOutcome outcome;
    bool recording;
    std::optional<std::pair<std::string, std::string>> toast;
    bool leaves;
  };
  const std::vector<Case> cases = {
      {{Kind::Removed, {}, {}}, false, std::nullopt, true},
      {{Kind::Removed, {}, {}}, true, std::nullopt, true},
      {{Kind::RemovedWithRecoveryCopy, "/c/.history.json.recovery", {}},
       false,
       std::pair<std::string, std::string>{"History recovery copy remains",
                                           "Could not remove the saved recovery copy at /c/.history.json.recovery"},
       true},
      {{Kind::PersistFailed, {}, "disk full"},
       true,
       std::pair<std::string, std::string>{
           "History update failed", "The capture was deleted, but its history entry may return after restart: disk full"},
       true},
      {{Kind::CleanupFailed, {}, {}},
       false,
       std::pair<std::string, std::string>{"Delete failed", "Could not delete the screenshot."},
       false},
      {{Kind::LoadFailed, {}, "bad json"},
       true,
       std::pair<std::string, std::string>{"Delete failed", "Could not delete the recording."},
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(delete_toast(c.outcome, c.recording), c.toast) << static_cast<int>(c.outcome.kind);
    EXPECT_EQ(delete_sends_card_away(c.outcome), c.leaves) << static_cast<int>(c.outcome.kind);
  }
}

TEST(PreviewDelete, DeleteRemovesTheFileAndItsHistoryEntryThenTheCardLeaves) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto kept = app.image("kept.png");
  const auto doomed = app.image("doomed.png");
  const auto config = app.tree / "config";
  std::filesystem::create_directories(config);
  for (const auto& path : {kept, doomed}) {
    history_store::HistoryItem item;
    item.id = path.filename().string();
    item.original_path = path.string();
    ASSERT_EQ(history_store::add_item(config, item, 10).kind, history_store::HistoryAddReport::Kind::Added);
  }
  CapturePreviewWindow::open(app.context, doomed);
  auto& window = open_window();
  const auto id = window.cards().front().id;
  window.press_control(id, "preview-delete");
  EXPECT_TRUE(window.card(id)->deleting);
  window.press_control(id, "preview-show-in-folder");  // ignored while deleting
  ASSERT_TRUE(test::run_until([&] { return window.card(id) == nullptr || !window.card(id)->deleting; }));
  EXPECT_FALSE(std::filesystem::exists(doomed));
  EXPECT_TRUE(std::filesystem::exists(kept));
  const auto items = history_store::read_items(history_store::history_file(config));
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ(items->front().original_path, kept.string());
}

TEST(PreviewDelete, AHistoryThatCannotBeReadKeepsTheCardAndTheFile) {
  test::AllowLoggedErrors expected_errors;
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  const auto path = app.image("shot.png");
  std::filesystem::create_directories(app.tree / "config");
  {
    std::ofstream broken(app.tree / "config" / "history.json");
    broken << "{not json";
  }
  CapturePreviewWindow::open(app.context, path);
  auto& window = open_window();
  const auto id = window.cards().front().id;
  window.press_control(id, "preview-delete");
  ASSERT_TRUE(test::run_until([&] { return !window.card(id)->deleting; }));
  EXPECT_EQ(window.card(id)->phase, CardPhase::Live);
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace marvokel::preview

namespace marvokel::preview {
namespace {

TEST(PreviewScrolling, OnAShortWindowTheColumnScrollsAndCardsOutOfSightDoNotLeave) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss_seconds = 60; });
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) CapturePreviewWindow::open(app.context, app.image(name));
  auto& window = open_window();
  ASSERT_TRUE(test::run_until([&] {
    return std::all_of(window.cards().begin(), window.cards().end(), [](const auto& c) { return !c.thumbnail_loading; });
  }));
  // As on a display only 300 points tall.
  window.resize(208, 300);
  window.advance(Clock::now() + std::chrono::seconds(1));
  const auto oldest = window.cards()[0].id;
  const auto newest = window.cards()[3].id;
  // Bottom corner: scrolled to the far end, so the oldest (bottom slot) shows.
  EXPECT_EQ(window.card_rect(oldest)->top(), slot_top(3) - 304);
  EXPECT_EQ(window.card_rect(newest)->top(), slot_top(0) - 304);

  window.track_visibility();
  EXPECT_FALSE(window.card(oldest)->out_of_view);
  EXPECT_TRUE(window.card(newest)->out_of_view);
  const auto hidden_generation = window.card(newest)->generation->load();
  EXPECT_EQ(window.auto_dismiss_check(newest, hidden_generation), DismissStep::Stop);

  // Scrolling back up brings it into view and starts a fresh countdown.
  QWheelEvent wheel(QPointF(100, 100), window.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 4000), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&window, &wheel);
  EXPECT_EQ(window.card_rect(newest)->top(), slot_top(0));
  EXPECT_FALSE(window.card(newest)->out_of_view);
  ASSERT_TRUE(test::run_until([&] { return window.card(newest)->generation->load() > hidden_generation; }));
}

}  // namespace
}  // namespace marvokel::preview

namespace marvokel::preview {
namespace {

void send_key(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(&window, &press);
}

TEST(PreviewKeyboard, TabWalksTheControlsOfTheActivePreviewAndReturnPressesOne) {
  PreviewApp app;
  app.set_preview([](auto& p) { p.auto_dismiss = false; });
  CapturePreviewWindow::open(app.context, app.image("a.png"));
  CapturePreviewWindow::open(app.context, app.image("b.png"));
  auto& window = open_window();
  const auto first = window.cards()[0].id;
  const auto second = window.cards()[1].id;

  send_key(window, Qt::Key_Tab);
  EXPECT_FALSE(window.keyboard_focus()) << "not while another window is active";

  window.activateWindow();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(test::run_until([&] { return window.isActiveWindow(); }));
  send_key(window, Qt::Key_Tab);
  EXPECT_TRUE(window.keyboard_focus());
  EXPECT_EQ(window.focused_control(), std::make_pair(first, std::string("preview-close")));
  send_key(window, Qt::Key_Tab);
  EXPECT_EQ(window.focused_control(), std::make_pair(first, std::string("preview-delete")));
  send_key(window, Qt::Key_Backtab, Qt::ShiftModifier);
  send_key(window, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(window.focused_control(), std::make_pair(second, std::string("preview-upload"))) << "wraps to the end";

  // Return presses the focused control: back to the first card's close button.
  send_key(window, Qt::Key_Tab);
  EXPECT_EQ(window.focused_control(), std::make_pair(first, std::string("preview-close")));
  send_key(window, Qt::Key_Return);
  EXPECT_EQ(window.card(first)->phase, CardPhase::Leaving);

  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), window.mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &press);
  EXPECT_FALSE(window.keyboard_focus());
  EXPECT_FALSE(window.focused_control());
}

}  // namespace
}  // namespace marvokel::preview
