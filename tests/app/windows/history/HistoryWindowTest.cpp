// The history window on the offscreen platform, against a history.json and
// capture files in a private folder. One picture of it goes to
// build/artifacts/history.png for people to look at.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/editor/window/EditorWindow.h"
#include "app/history_store/HistoryFile.h"
#include "app/intents/Intents.h"
#include "app/state/AppContext.h"
#include "app/history_store/ItemFiles.h"
#include "app/theme/ThemeProvider.h"
#include "app/ui/icon/Icon.h"
#include "app/windows/history/HistoryOpener.h"
#include "app/windows/history/HistoryWindow.h"
#include "app/windows/registry/WindowRegistry.h"
#include "support/CommandOutput.h"
#include "support/ExifPhoto.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::history_window {
namespace {

namespace fs = std::filesystem;
using history_store::HistoryItemKind;
using ::testing::ElementsAre;

constexpr std::int64_t kMinute = 60'000;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class HistoryWindowTest : public ::testing::Test {
 protected:
  HistoryWindowTest() : config_env_("MARVOKEL_CONFIG_DIR", (tree_ / "config").string()) { test::qt_app(); }

  ~HistoryWindowTest() override {
    if (auto* w = window()) w->close_window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  fs::path config() const { return tree_ / "config"; }

  fs::path screenshot(const std::string& name, QColor color) {
    fs::create_directories(tree_ / "shots");
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(color);
    const fs::path path = tree_ / "shots" / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    return path;
  }

  fs::path bundle(const std::string& name, std::vector<std::string> members) {
    const fs::path dir = tree_ / "recordings" / name;
    fs::create_directories(dir);
    for (const auto& m : members) std::ofstream(dir / m) << "x";
    return dir;
  }

  static history_store::HistoryItem item(std::string id, const fs::path& path, HistoryItemKind kind,
                                         std::int64_t age_ms) {
    history_store::HistoryItem out;
    out.id = std::move(id);
    out.original_path = path.string();
    out.kind = kind;
    out.timestamp = now_ms() - age_ms;
    return out;
  }

  void store(const std::vector<history_store::HistoryItem>& items) {
    ASSERT_TRUE(history_store::write_items(history_store::history_file(config()), items));
  }

  HistoryServices services() {
    HistoryServices s;
    s.config_dir = config();
    s.provider = &provider_;
    s.notify = [this](std::string_view title, std::string_view body) { toasts_.emplace_back(title, body); };
    s.reveal = [this](const fs::path& path) { calls_.push_back("reveal " + path.string()); };
    s.open_settings = [this] { calls_.push_back("settings"); };
    s.open_screenshot = [this](const fs::path& path, std::function<void(bool)> opened) {
      calls_.push_back("editor " + path.string());
      // The editor answers once its load is done, after this call.
      QTimer::singleShot(0, [opened = std::move(opened), answer = editor_opens_] { opened(answer); });
    };
    s.open_recording = [this](const fs::path& path) {
      calls_.push_back(fmt::format("video editor {} (history open: {})", path.string(),
                                   registry::is_open(registry::WindowKind::History)));
    };
    s.displays = [] { return std::vector<QRect>{QRect(0, 0, 1600, 1000)}; };
    return s;
  }

  HistoryWindow* window() {
    auto handle = registry::window_handle(registry::WindowKind::History);
    return handle ? handle->view<HistoryWindow>() : nullptr;
  }

  // Opens the window and waits for its list and thumbnails.
  HistoryWindow& open_loaded(std::optional<QRectF> anchor = std::nullopt) {
    HistoryWindow::open(anchor, services());
    HistoryWindow* w = window();
    EXPECT_NE(w, nullptr);
    EXPECT_TRUE(test::run_until([&] { return !w->loading() && w->thumbnails().size() == w->items().size(); }));
    return *w;
  }

  std::vector<std::string> shown_ids(const HistoryWindow& w) {
    std::vector<std::string> out;
    for (const auto& i : w.visible()) out.push_back(i.id);
    return out;
  }

  bool shows_text(QWidget& w, const QString& text) {
    for (auto* label : w.findChildren<QLabel*>())
      if (label->text() == text && label->isVisibleTo(&w)) return true;
    return false;
  }

  void press(QWidget& w, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
  }

  test::TempTree tree_;
  test::ScopedEnv config_env_;
  theme::ThemeProvider provider_;
  std::vector<std::pair<std::string, std::string>> toasts_;
  std::vector<std::string> calls_;
  bool editor_opens_ = false;
};

TEST_F(HistoryWindowTest, ListsEntriesNewestFirstWithThumbnailsAndFeatures) {
  const fs::path red = screenshot("red.png", Qt::red);
  const fs::path blue = screenshot("blue.png", Qt::blue);
  const fs::path rec = bundle("talk.marvokel", {"recording.mov", "mic.m4a", "cursor.json"});
  store({item("new", red, HistoryItemKind::Screenshot, 90'000), item("rec", rec, HistoryItemKind::Video, 3 * kMinute),
         item("old", blue, HistoryItemKind::Screenshot, 2 * 86'400'000LL)});

  HistoryWindow& w = open_loaded();
  EXPECT_THAT(shown_ids(w), ElementsAre("new", "rec", "old"));
  // The cards follow the index order, newest first.
  std::vector<QString> cards;
  for (auto* child : w.findChildren<QWidget*>())
    if (child->objectName().startsWith("history-card-")) cards.push_back(child->objectName());
  EXPECT_THAT(cards, ElementsAre("history-card-new", "history-card-rec", "history-card-old"));
  EXPECT_TRUE(shows_text(w, "1 minute ago"));
  EXPECT_TRUE(shows_text(w, "3 minutes ago"));
  EXPECT_TRUE(shows_text(w, "2 days ago"));

  // Screenshots get a generated sRGB JPEG of at most 300 px in the config folder.
  const fs::path thumb = history_store::srgb_thumbnail_path(config(), red.string());
  EXPECT_EQ(w.thumbnails().at("new").path, thumb);
  QImage small(QString::fromStdString(thumb.string()));
  ASSERT_FALSE(small.isNull());
  EXPECT_EQ(small.width(), 300);
  EXPECT_NEAR(small.height(), 188, 1);
  EXPECT_GT(qRed(small.pixel(150, 90)), 200);
  // A recording shows which side files its bundle holds; no picture is made for it.
  EXPECT_EQ(w.thumbnails().at("rec"), (ThumbnailEntry{std::nullopt, {true, false, false, true}}));

  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  w.resize(400, 500);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/history.png"));
}

// A phone photo opened in the editor has a history entry too: its thumbnail
// is upright (orientation 6 stores it on its side) and scaled to fit.
TEST_F(HistoryWindowTest, AThumbnailOfAPhonePhotoIsUpright) {
  fs::create_directories(tree_ / "shots");
  const fs::path drawn = tree_ / "upright.png";
  ASSERT_EQ(test::command_output("convert logo: -resize '480x320!' png24:" + drawn.string()).status, 0);
  const QImage upright = QImage(QString::fromStdString(drawn.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(upright.size(), QSize(480, 320));
  const fs::path photo = tree_ / "shots" / "phone.jpg";
  ASSERT_TRUE(test::write_camera_photo(photo, upright, 6));
  store({item("photo", photo, HistoryItemKind::Screenshot, kMinute)});

  HistoryWindow& w = open_loaded();
  const auto thumbnail = w.thumbnails().at("photo").path;
  ASSERT_TRUE(thumbnail);
  const QImage small = QImage(QString::fromStdString(thumbnail->string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(small.size(), QSize(300, 200));
  EXPECT_LT(test::mean_difference(small, upright.scaled(300, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
            6.0);
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  w.resize(400, 500);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/history-phone-photo.png"));
}

TEST_F(HistoryWindowTest, EmptyStatesByFilterAndAMissingFileShowsNoPreview) {
  {
    HistoryWindow& w = open_loaded();
    EXPECT_TRUE(shows_text(w, "No captures yet"));
    w.set_filter(HistoryFilter::Videos);
    EXPECT_TRUE(shows_text(w, "No captures yet"));
    w.close_window();
  }
  store({item("gone", tree_ / "shots" / "gone.png", HistoryItemKind::Screenshot, 0)});
  HistoryWindow& w = open_loaded();
  w.set_filter(HistoryFilter::Videos);
  EXPECT_TRUE(shows_text(w, "No videos found"));
  w.set_filter(HistoryFilter::All);
  EXPECT_EQ(w.thumbnails().at("gone").path, std::nullopt);
  EXPECT_TRUE(shows_text(w, "No preview"));
}

TEST_F(HistoryWindowTest, OpeningAgainClosesAndTheNextOpenIsPlacedAtItsAnchor) {
  store({item("a", screenshot("a.png", Qt::green), HistoryItemKind::Screenshot, 0)});
  HistoryWindow& w = open_loaded(QRectF(800, 0, 20, 20));
  EXPECT_EQ(w.geometry(), QRect(610, 28, 400, 500));
  w.setGeometry(120, 140, 520, 610);
  QCoreApplication::processEvents();

  HistoryWindow::open(std::nullopt, services());
  EXPECT_TRUE(w.closing());
  EXPECT_FALSE(registry::is_open(registry::WindowKind::History));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  HistoryWindow& again = open_loaded(QRectF(800, 0, 20, 20));
  EXPECT_EQ(again.geometry(), QRect(610, 28, 400, 500));
}

TEST_F(HistoryWindowTest, KeysMoveOpenAndDelete) {
  std::vector<history_store::HistoryItem> items;
  for (int i = 0; i < 5; ++i) {
    const std::string id = "s" + std::to_string(i);
    items.push_back(item(id, screenshot(id + ".png", Qt::gray), HistoryItemKind::Screenshot, i * kMinute));
  }
  store(items);
  HistoryWindow& w = open_loaded();
  w.resize(400, 500);
  QCoreApplication::processEvents();

  // "d" before any navigation deletes the first visible entry; a second press
  // while that runs is ignored.
  press(w, Qt::Key_D);
  press(w, Qt::Key_D);
  EXPECT_EQ(w.status(), "Deleting capture…");
  ASSERT_TRUE(test::run_until([&] { return !w.status(); }));
  EXPECT_THAT(shown_ids(w), ElementsAre("s1", "s2", "s3", "s4"));
  EXPECT_FALSE(fs::exists(tree_ / "shots" / "s0.png"));
  // A delete that worked tells nothing, though deletion notifications are
  // on by default.
  EXPECT_TRUE(config::GeneralConfig{}.show_deletion_notifications);
  EXPECT_TRUE(toasts_.empty());
  ASSERT_EQ(history_store::read_items(history_store::history_file(config()))->size(), 4u);

  // Two grid columns at 400 px: down moves two places and stops at the end.
  press(w, Qt::Key_Down);
  EXPECT_TRUE(w.keyboard_selection());
  EXPECT_EQ(w.selected(), 2u);
  press(w, Qt::Key_J);
  EXPECT_EQ(w.selected(), 3u);
  press(w, Qt::Key_H);
  EXPECT_EQ(w.selected(), 2u);

  // Oldest first shows the last entry first and selects the top.
  w.toggle_sort();
  EXPECT_EQ(shown_ids(w).front(), "s4");
  EXPECT_EQ(w.selected(), 0u);

  // Enter opens the selected screenshot; an editor that does not open keeps the history.
  press(w, Qt::Key_Return);
  ASSERT_TRUE(test::run_until([&] { return !calls_.empty(); }));
  EXPECT_EQ(calls_.back(), "editor " + (tree_ / "shots" / "s4.png").string());
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.closing());

  press(w, Qt::Key_Escape);
  EXPECT_TRUE(w.closing());
}

// The buttons a hovered card shows lie over its picture: they stand out from
// a white screenshot as from a black one.
TEST_F(HistoryWindowTest, AHoveredCardsButtonsStandOutFromItsPicture) {
  store({item("white", screenshot("white.png", Qt::white), HistoryItemKind::Screenshot, 0),
         item("black", screenshot("black.png", Qt::black), HistoryItemKind::Screenshot, 0)});
  HistoryWindow& w = open_loaded();
  w.resize(400, 500);
  for (const std::string id : {"white", "black"}) {
    SCOPED_TRACE(id);
    auto* card = w.findChild<QWidget*>(QString::fromStdString("history-card-" + id));
    ASSERT_TRUE(card);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(card, &enter);
    QWidget* reveal = nullptr;
    ASSERT_TRUE(test::run_until([&] {
      reveal = card->findChild<QWidget*>("history-reveal");
      return reveal && reveal->isVisible();
    }));
    const QImage shown = card->grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    const QRect button(reveal->mapTo(card, QPoint(0, 0)) * scale, reveal->size() * scale);
    const QImage icon = shown.copy(button);
    // The farthest any pixel of the button lies from its corner: the icon's
    // lines against what is around them.
    const QColor around = icon.pixelColor(0, 0);
    int spread = 0;
    for (int y = 0; y < icon.height(); ++y)
      for (int x = 0; x < icon.width(); ++x) {
        const QColor c = icon.pixelColor(x, y);
        spread = std::max({spread, std::abs(c.red() - around.red()), std::abs(c.green() - around.green()),
                           std::abs(c.blue() - around.blue())});
      }
    EXPECT_GE(spread, 90) << "the icon hardly shows on " << around.name().toStdString();
    fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
    shown.save(QString::fromStdString(std::string(MARVOKEL_ARTIFACTS_DIR) + "/history-card-hovered-" + id + ".png"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
  }
}

// A list row spans the entry area, so the pointer anywhere on it hovers it,
// and its buttons stand at its end.
TEST_F(HistoryWindowTest, AListRowSpansTheWindowWithItsButtonsAtItsEnd) {
  store({item("shot", screenshot("shot.png", Qt::white), HistoryItemKind::Screenshot, 0)});
  HistoryWindow& w = open_loaded();
  w.resize(400, 500);
  w.toggle_layout();
  ASSERT_TRUE(w.list_layout());
  QWidget* row = nullptr;
  ASSERT_TRUE(test::run_until([&] { return (row = w.findChild<QWidget*>("history-row-shot")) && row->isVisible(); }));
  auto* scroll = w.findChild<QWidget*>("history-scroll");
  ASSERT_TRUE(scroll);
  QCoreApplication::processEvents();
  // 12 of padding on either side of the entry area.
  const int area = qobject_cast<QAbstractScrollArea*>(scroll)->viewport()->width() - 2 * 12;
  EXPECT_GE(row->width(), area - 1) << "a row of " << row->width() << " in an area of " << area;
  QEnterEvent enter(QPointF(row->width() - 4, 10), QPointF(row->width() - 4, 10),
                    row->mapToGlobal(QPointF(row->width() - 4, 10)));
  QApplication::sendEvent(row, &enter);
  QWidget* remove = nullptr;
  ASSERT_TRUE(test::run_until([&] { return (remove = row->findChild<QWidget*>("history-row-delete")) && remove->isVisible(); }));
  QCoreApplication::processEvents();
  EXPECT_GE(remove->mapTo(row, QPoint(remove->width(), 0)).x(), row->width() - 8 - 1);
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  w.grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/history-list-hovered.png");
}

TEST_F(HistoryWindowTest, EntryActionsDoWhatTheySay) {
  const fs::path shot = screenshot("shot.png", Qt::yellow);
  const fs::path rec = bundle("clip.marvokel", {"recording.mov"});
  store({item("shot", shot, HistoryItemKind::Screenshot, 0), item("rec", rec, HistoryItemKind::Video, 0)});
  HistoryWindow& w = open_loaded();

  w.reveal_item(0);
  EXPECT_EQ(calls_.back(), "reveal " + shot.string());
  // Without a default wallpaper preset there is no Polish.
  EXPECT_FALSE(w.polish_available(w.visible()[0]));
  w.polish_item(0);
  EXPECT_FALSE(w.polishing());

  // A recording closes the history first, then goes to the video editor.
  w.open_item(1);
  EXPECT_TRUE(w.closing());
  ASSERT_TRUE(test::run_until([&] { return calls_.size() == 2; }));
  EXPECT_EQ(calls_.back(), "video editor " + rec.string() + " (history open: false)");
}

TEST_F(HistoryWindowTest, OpenWithTheRealEditorStaysOpenWhenTheFileDoesNotLoad) {
  // The broken file fails its thumbnail and its opening, and says so.
  test::AllowLoggedErrors expected_errors;
  state::AppContext context;
  context.theme.init_provider();
  const fs::path good = screenshot("good.png", Qt::green);
  const fs::path broken = tree_ / "shots" / "broken.png";
  std::ofstream(broken) << "not an image";
  store({item("broken", broken, HistoryItemKind::Screenshot, 0), item("good", good, HistoryItemKind::Screenshot, kMinute)});
  auto services = history_services(context);
  services.config_dir = config();
  services.notify = [this](std::string_view title, std::string_view body) { toasts_.emplace_back(title, body); };
  HistoryWindow::open(std::nullopt, services);
  // The window deletes itself once it closes (the test's event turns run its
  // deferred deletion), so it is only looked at while it is there.
  const QPointer<HistoryWindow> w = window();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(test::run_until([&] { return !w->loading() && w->items().size() == 2; }));
  const auto editors = [] {
    std::vector<editor::EditorWindow*> out;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<editor::EditorWindow*>(top); e && e->isVisible()) out.push_back(e);
    return out;
  };

  // A decode that fails at once may end the opening within the call, so
  // only its end is checked.
  w->open_item(0);
  ASSERT_TRUE(test::run_until([&] { return !w || !w->opening(); }));
  ASSERT_TRUE(w && !w->closing()) << "the editor did not open, so the history stays";
  EXPECT_TRUE(registry::is_open(registry::WindowKind::History));
  EXPECT_TRUE(editors().empty());

  w->open_item(1);
  ASSERT_TRUE(test::run_until([&] { return !registry::is_open(registry::WindowKind::History); }));
  const auto opened = editors();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front()->state().path, good.string());
  opened.front()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(HistoryWindowTest, ClearAllAndAnUnreadableIndex) {
  test::AllowLoggedErrors expected_errors;
  store({item("a", screenshot("a.png", Qt::red), HistoryItemKind::Screenshot, 0),
         item("b", screenshot("b.png", Qt::red), HistoryItemKind::Screenshot, 0)});
  HistoryWindow& w = open_loaded();

  // The index turns unreadable behind the window's back: nothing is deleted.
  std::ofstream(history_store::history_file(config())) << "[{";
  w.delete_item(0);
  ASSERT_TRUE(test::run_until([&] { return !w.status(); }));
  EXPECT_THAT(toasts_, ElementsAre(std::pair<std::string, std::string>{"Delete failed", "The capture could not be deleted"}));
  EXPECT_THAT(shown_ids(w), ElementsAre("a", "b"));
  EXPECT_TRUE(fs::exists(tree_ / "shots" / "a.png"));

  store({item("a", tree_ / "shots" / "a.png", HistoryItemKind::Screenshot, 0),
         item("b", tree_ / "shots" / "b.png", HistoryItemKind::Screenshot, 0)});
  toasts_.clear();
  auto* clear = w.findChild<QAbstractButton*>("history-clear-all");
  ASSERT_NE(clear, nullptr);
  clear->click();
  EXPECT_EQ(w.status(), "Clearing history…");
  ASSERT_TRUE(test::run_until([&] { return !w.status(); }));
  EXPECT_TRUE(toasts_.empty());
  EXPECT_TRUE(w.items().empty());
  EXPECT_TRUE(shows_text(w, "No captures yet"));
  EXPECT_FALSE(fs::exists(tree_ / "shots" / "a.png"));
  EXPECT_EQ(history_store::read_items(history_store::history_file(config()))->size(), 0u);
}

TEST_F(HistoryWindowTest, AnUnreadableIndexIsReportedNotShownAsEmpty) {
  test::AllowLoggedErrors expected_errors;
  const std::string damaged = R"([{"id": "a", "timestamp": 1, "originalPath": "/a.png"}, {"id": )";
  fs::create_directories(config());
  std::ofstream(history_store::history_file(config())) << damaged;
  HistoryWindow& w = open_loaded();
  EXPECT_FALSE(shows_text(w, "No captures yet"));
  EXPECT_TRUE(shows_text(w, "History could not be read"));
  auto* detail = w.findChild<QLabel*>("history-load-error");
  ASSERT_NE(detail, nullptr);
  // Said in words, with the place in the file, not in the JSON library's terms.
  EXPECT_EQ(detail->text().toStdString(),
            "invalid JSON at line 1, column 64: the text ends before the document is complete");
  EXPECT_TRUE(shows_text(w, "history.json is kept as it is"));
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  w.grab().save(QString::fromStdString((fs::path(MARVOKEL_ARTIFACTS_DIR) / "history-unreadable.png").string()));
  w.close();
  std::ifstream in(history_store::history_file(config()));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
}

TEST_F(HistoryWindowTest, TheHistoryIntentOpensAndClosesTheWindow) {
  state::AppContext context;
  intents::run_intent(context, intents::IntentCode::History, intents::Anchor{QRectF(100, 0, 20, 20), 1.0});
  HistoryWindow* w = window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->objectName(), "history-window");
  intents::run_intent(context, intents::IntentCode::History, std::nullopt);
  EXPECT_TRUE(w->closing());
  EXPECT_FALSE(registry::is_open(registry::WindowKind::History));
}

TEST_F(HistoryWindowTest, ViewSettingsComeFromAndGoToTheSettings) {
  const fs::path rec = bundle("a.marvokel", {"recording.mov", "system.m4a", "camera.mov"});
  store({item("shot", screenshot("s.png", Qt::red), HistoryItemKind::Screenshot, 0),
         item("rec", rec, HistoryItemKind::Video, 0)});
  auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
  ASSERT_TRUE(loaded);
  auto handle = std::make_shared<config::SettingsHandle>(std::move(*loaded));
  handle->store()->update([](config::SettingsConfig& settings) {
    settings.history.filter = "video";
    settings.history.layout = "list";
  });
  HistoryServices with_settings = services();
  with_settings.settings = handle->store();
  HistoryWindow::open(std::nullopt, with_settings);
  HistoryWindow* w = window();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(test::run_until([&] { return !w->loading() && w->thumbnails().size() == 2; }));
  EXPECT_EQ(w->filter(), HistoryFilter::Videos);
  EXPECT_TRUE(w->list_layout());
  EXPECT_THAT(shown_ids(*w), ElementsAre("rec"));
  EXPECT_NE(w->findChild<QWidget*>("history-row-rec"), nullptr);
  EXPECT_EQ(w->thumbnails().at("rec").features, (std::array<bool, 4>{false, true, true, false}));

  w->toggle_sort();
  w->toggle_layout();
  w->set_filter(HistoryFilter::Screenshots);
  const auto saved = handle->store()->snapshot().history;
  EXPECT_EQ(saved.sort_order, "oldest");
  EXPECT_EQ(saved.layout, "grid");
  EXPECT_EQ(saved.filter, "screenshot");
  EXPECT_NE(w->findChild<QWidget*>("history-card-shot"), nullptr);
}

// The menus are built but not popped up: the offscreen platform moves
// activation to a popup and never gives it back.
std::vector<std::string> menu_entries(QMenu* menu) {
  std::vector<std::string> out;
  if (menu)
    for (QAction* action : menu->actions()) out.push_back(action->text().toStdString());
  return out;
}

// Each entry's icon, as the pixels the menu would draw for it.
std::vector<QImage> menu_icons(QMenu* menu) {
  std::vector<QImage> out;
  if (menu)
    for (QAction* action : menu->actions()) out.push_back(action->icon().pixmap(QSize(14, 14)).toImage());
  return out;
}

std::vector<QImage> named_icons(QMenu* menu, std::initializer_list<std::string_view> names) {
  std::vector<QImage> out;
  for (auto name : names)
    out.push_back(icon::tinted_icon(name, 14, menu->palette().color(QPalette::WindowText)).pixmap(QSize(14, 14)).toImage());
  return out;
}

TEST_F(HistoryWindowTest, TheItemMenuOffersTheEntrysActionsInOrder) {
  store({item("shot", screenshot("s.png", Qt::red), HistoryItemKind::Screenshot, 0),
         item("rec", bundle("b.marvokel", {"recording.mov"}), HistoryItemKind::Video, 0)});
  HistoryWindow& w = open_loaded();
  QMenu* video_menu = w.item_menu(1);
  ASSERT_NE(video_menu, nullptr);
  EXPECT_EQ(video_menu->objectName(), "history-item-menu-rec");
  EXPECT_THAT(menu_entries(video_menu), ElementsAre("Open in Video Editor", "Show in Folder", "Delete"));
  for (const QImage& image : menu_icons(video_menu)) EXPECT_FALSE(image.isNull());
  EXPECT_EQ(menu_icons(video_menu), named_icons(video_menu, {"film", "folder-open", "trash-2"}));
  EXPECT_EQ(w.item_menu(2), nullptr);

  QMenu* menu = w.item_menu(0);
  EXPECT_THAT(menu_entries(menu), ElementsAre("Open in Editor", "Show in Folder", "Delete"));
  EXPECT_EQ(menu_icons(menu), named_icons(menu, {"pencil", "folder-open", "trash-2"}));
  menu->actions().at(2)->trigger();
  ASSERT_TRUE(test::run_until([&] { return !w.status() && w.items().size() == 1; }));
  EXPECT_THAT(shown_ids(w), ElementsAre("rec"));
}

TEST_F(HistoryWindowTest, PolishNeedsADefaultPresetAndReportsItsError) {
  store({item("shot", screenshot("s.png", Qt::red), HistoryItemKind::Screenshot, 0)});
  auto loaded = config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
  ASSERT_TRUE(loaded);
  auto handle = std::make_shared<config::SettingsHandle>(std::move(*loaded));
  handle->store()->update([](config::SettingsConfig& settings) {
    config::WallpaperPreset preset;
    preset.id = "calm";
    settings.wallpaper.presets.push_back(preset);
    settings.wallpaper.default_preset_id = "calm";
  });
  HistoryServices with_settings = services();
  with_settings.settings = handle->store();
  with_settings.polish = [](const fs::path& path) -> std::expected<QByteArray, std::string> {
    return std::unexpected("cannot decode " + path.filename().string());
  };
  HistoryWindow::open(std::nullopt, with_settings);
  HistoryWindow* w = window();
  ASSERT_TRUE(test::run_until([&] { return !w->loading(); }));
  EXPECT_TRUE(w->polish_available(w->visible().at(0)));
  QMenu* polish_menu = w->item_menu(0);
  EXPECT_THAT(menu_entries(polish_menu), ElementsAre("Open in Editor", "Polish", "Show in Folder", "Delete"));
  EXPECT_EQ(menu_icons(polish_menu), named_icons(polish_menu, {"pencil", "wallpaper", "folder-open", "trash-2"}));

  w->polish_item(0);
  EXPECT_TRUE(w->polishing());
  // Nothing else starts while Polish runs.
  w->delete_item(0);
  EXPECT_FALSE(w->status());
  ASSERT_TRUE(test::run_until([&] { return !w->polishing(); }));
  EXPECT_THAT(toasts_, ElementsAre(std::pair<std::string, std::string>{"Copy failed", "cannot decode s.png"}));
  EXPECT_FALSE(w->closing());
  w->close_window();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A rendered picture goes to the clipboard as PNG and the window closes.
  with_settings.polish = [](const fs::path&) -> std::expected<QByteArray, std::string> {
    return QByteArray("\x89PNG fake bytes");
  };
  HistoryWindow::open(std::nullopt, with_settings);
  w = window();
  ASSERT_TRUE(test::run_until([&] { return !w->loading(); }));
  w->polish_item(0);
  ASSERT_TRUE(test::run_until([&] { return !registry::is_open(registry::WindowKind::History); }));
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->data("image/png"), QByteArray("\x89PNG fake bytes"));
}

}  // namespace
}  // namespace marvokel::history_window
