// The settings window on the offscreen platform: opening and navigation,
// search, a change going through the store to config.json and the running
// app, the shortcut recorder and the folder choosers. A picture of the
// window goes to build/artifacts/settings.png.
#include <QComboBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QLayout>
#include <QTest>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/intents/Intents.h"
#include "app/system/Startup.h"
#include "app/system/hotkeys/ShortcutLabel.h"
#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/update/ReleaseCheck.h"
#include "app/update/UpdateFlow.h"
#include "app/windows/preview/CapturePreviewWindow.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/settings/SettingRows.h"
#include "app/windows/settings/SettingsWindow.h"
#include "SettingsFixture.h"
#include "support/LoggedErrors.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"

namespace marvokel::settings {
namespace {

namespace fs = std::filesystem;
using test::SettingsFixture;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The keys of the rows the body shows now, in order.
std::vector<std::string> shown_keys(SettingsWindow& window) {
  std::vector<std::string> keys;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const QVariant key = widget->property("settingKey");
    if (key.isValid() && widget->isVisibleTo(&window)) keys.push_back(key.toString().toStdString());
  }
  return keys;
}

class SettingsWindowTest : public ::testing::Test {
 protected:
  SettingsWindow* open(SettingsPage page) {
    SettingsWindow::open(f.context, page);
    auto* window = SettingsWindow::find_open();
    if (window) window->render();
    return window;
  }
  void render(SettingsWindow* window) {
    SettingsFixture::settle();
    window->render();
  }
  const SettingDescriptor& entry(std::string_view key) {
    catalogue_ = build_catalogue();
    return *find_entry(catalogue_, key);
  }

  SettingsFixture f;
  std::vector<SettingDescriptor> catalogue_;
};

TEST_F(SettingsWindowTest, OpeningAgainSwitchesTheOneWindowToThePage) {
  auto* window = open(SettingsPage::General);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(registry::is_open(registry::WindowKind::Settings));
  EXPECT_EQ(window->objectName(), "settings-window");

  SettingsWindow::open(f.context, SettingsPage::Shortcuts);
  render(window);
  EXPECT_EQ(SettingsWindow::find_open(), window);
  EXPECT_EQ(window->page(), SettingsPage::Shortcuts);
  EXPECT_NE(SettingsFixture::find(window, "settings-page-shortcuts"), nullptr);
  int settings_windows = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (qobject_cast<SettingsWindow*>(top) && top->isVisible()) ++settings_windows;
  EXPECT_EQ(settings_windows, 1);

  // The intents open it too: "open-about" on the About page.
  intents::run_intent(f.context, intents::IntentCode::OpenAbout, std::nullopt);
  render(window);
  EXPECT_EQ(window->page(), SettingsPage::About);
  EXPECT_NE(SettingsFixture::find(window, "about-check-updates"), nullptr);
  EXPECT_NE(SettingsFixture::find<QLabel>(window, "about-version"), nullptr);
}

TEST_F(SettingsWindowTest, NavigationButtonsCarryThePageIdsAndShowTheirPage) {
  // The Devices page asks for devices, and there is no daemon here.
  test::AllowLoggedErrors expected_errors;
  auto* window = open(SettingsPage::General);
  for (SettingsPage page : visible_pages()) {
    const QString id = QString("settings-nav-%1").arg(QString::fromUtf8(page_info(page).id.data()));
    SettingsFixture::click(window, id);
    render(window);
    EXPECT_EQ(window->page(), page) << id.toStdString();
    auto* button = SettingsFixture::find<QAbstractButton>(window, id);
    EXPECT_TRUE(button->isChecked()) << id.toStdString();
  }
  SettingsFixture::click(window, "settings-nav-screenshot");
  render(window);
  EXPECT_THAT(shown_keys(*window),
              ::testing::ElementsAre("screenshot.autoCopyToClipboard", "screenshot.captureToClipboard",
                                     "screenshot.showPreview", "screenshot.hideDesktopIcons", "screenshot.freezeScreen",
                                     "screenshot.closeOnCopy", "screenshot.closeOnSave", "screenshot.format",
                                     "screenshot.multiImageAttachEdge"));
}

// The navigation buttons are rows from their left edge: each icon 10 px in,
// its title 10 px after the 16 px icon, so the list lines up.
TEST_F(SettingsWindowTest, NavigationIconsAndTitlesLineUpFromTheLeft) {
  auto* window = open(SettingsPage::General);
  window->resize(880, 700);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  render(window);
  const auto buttons = window->findChildren<QAbstractButton*>(QRegularExpression("^settings-nav-"));
  ASSERT_EQ(buttons.size(), 9);
  for (QAbstractButton* button : buttons) {
    SCOPED_TRACE(button->objectName().toStdString());
    QLayout* row = button->layout();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 2);
    EXPECT_EQ(row->itemAt(0)->widget()->geometry().left(), 10);
    EXPECT_EQ(row->itemAt(1)->widget()->geometry().left(), 36);
  }
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-navigation.png"));
}

TEST_F(SettingsWindowTest, SearchFindsByTitleAndKeywordAndPageSwitchClearsIt) {
  auto* window = open(SettingsPage::Storage);
  window->search_input()->setText("  login ");
  render(window);
  EXPECT_THAT(shown_keys(*window), ::testing::ElementsAre("general.startOnLogin"));
  EXPECT_EQ(SettingsFixture::find<QLabel>(window, "settings-search-count")->text(), "1 result");
  EXPECT_TRUE(SettingsFixture::find(window, "settings-search-clear")->isVisibleTo(window));
  for (auto* button : window->findChildren<QAbstractButton*>(QRegularExpression("^settings-nav-")))
    EXPECT_FALSE(button->isChecked()) << button->objectName().toStdString();

  // Keywords, not only titles: "hotkey" is in every global shortcut's keywords.
  window->search_input()->setText("hotkey qr");
  render(window);
  EXPECT_THAT(shown_keys(*window), ::testing::ElementsAre("shortcuts.scanQRCode"));

  window->search_input()->setText("zzz nothing");
  render(window);
  EXPECT_TRUE(shown_keys(*window).empty());
  EXPECT_EQ(SettingsFixture::find<QLabel>(window, "settings-search-count")->text(), "0 results");
  EXPECT_EQ(SettingsFixture::find<QLabel>(window, "settings-search-empty")->text(),
            "No settings found for \"zzz nothing\"");

  // Blanks only: no search, the page shows.
  window->search_input()->setText("   ");
  render(window);
  EXPECT_NE(SettingsFixture::find(window, "settings-page-storage"), nullptr);
  EXPECT_FALSE(SettingsFixture::find(window, "settings-search-clear")->isVisibleTo(window));

  window->search_input()->setText("format");
  render(window);
  SettingsFixture::click(window, "settings-nav-cloud");
  render(window);
  EXPECT_TRUE(window->search_input()->text().isEmpty());
  EXPECT_NE(SettingsFixture::find(window, "settings-page-cloud"), nullptr);
}

TEST_F(SettingsWindowTest, HiddenEntriesAppearOnceTheirPredicateHolds) {
  f.store().update([](config::SettingsConfig& s) { s.preview.auto_dismiss = false; });
  auto* window = open(SettingsPage::General);
  auto keys = shown_keys(*window);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "general.previewAutoDismissSeconds"), 0);
  SettingsFixture::click(window, "general.previewAutoDismiss-switch");
  render(window);
  keys = shown_keys(*window);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "general.previewAutoDismissSeconds"), 1);
}

TEST_F(SettingsWindowTest, AToggleIsStoredSavedToConfigJsonAndApplied) {
  const auto autostart = startup::launch_agent_path();
  ASSERT_TRUE(autostart);
  ASSERT_TRUE(autostart->string().starts_with(f.tree.root().string()));
  auto* window = open(SettingsPage::General);
  const auto changes = f.store().changes();
  ASSERT_TRUE(f.settings().general.start_on_login);

  SettingsFixture::click(window, "general.startOnLogin-switch");
  EXPECT_FALSE(f.settings().general.start_on_login);
  EXPECT_EQ(f.store().changes(), changes + 1);
  EXPECT_FALSE(fs::exists(*autostart));
  EXPECT_EQ(f.shell->calls, (std::vector<std::string>{"tray", "shortcuts"}));
  EXPECT_TRUE(test::run_until([&] {
    const std::string text = read_text(f.config_file());
    return text.find("\"startOnLogin\": false") != std::string::npos;
  }));

  render(window);
  SettingsFixture::click(window, "general.startOnLogin-switch");
  EXPECT_TRUE(f.settings().general.start_on_login);
  EXPECT_TRUE(fs::exists(*autostart));
  EXPECT_NE(read_text(*autostart).find("Exec="), std::string::npos);
}

TEST_F(SettingsWindowTest, SelectsSlidersAndTextFieldsStoreWhatTheControlReports) {
  // Without a deployment key the credential cannot be sealed; the settings
  // writer says so when it saves, also after the body has returned.
  test::AllowLoggedErrors::for_the_rest_of_this_case();
  auto* window = open(SettingsPage::General);
  auto* corner = SettingsFixture::find<QComboBox>(window, "general.previewCorner-select");
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->currentText(), "Bottom right");
  corner->setCurrentIndex(3);
  Q_EMIT corner->activated(3);
  EXPECT_EQ(f.settings().preview.corner, "top-left");

  // Snapped to the step, half away from zero, no clamping.
  struct Case {
    std::string_view key;
    double reported;
    double stored;
  };
  for (const Case& c : std::vector<Case>{{"general.historyMaxItems", 125, 130},
                                         {"general.historyMaxItems", 124, 120},
                                         {"recording.startDelay", 2.5, 3},
                                         {"recording.startDelay", 14, 14}}) {
    window->slide_setting(entry(c.key), c.reported);
    const auto s = f.settings();
    EXPECT_EQ(c.key == "recording.startDelay" ? s.recording.start_delay : s.history.max_items, c.stored) << c.key;
  }

  f.store().update([](config::SettingsConfig& s) { s.cloud.active_provider = "s3"; });
  window->set_page(SettingsPage::Cloud);
  render(window);
  auto* secret = SettingsFixture::find<QLineEdit>(window, "cloud.s3.secretAccessKey");
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  secret->setFocus();
  for (const QString typed : {"a", "ab", "ab "}) {
    secret->setText(typed);
    Q_EMIT secret->textEdited(typed);
    EXPECT_EQ(f.settings().cloud.s3.secret_access_key, typed.toStdString());
    render(window);
  }
  // The field survives the renders with its text.
  EXPECT_EQ(SettingsFixture::find<QLineEdit>(window, "cloud.s3.secretAccessKey"), secret);
  EXPECT_EQ(secret->text(), "ab ");
}

// Typed key by key through the window, each key followed by the render it
// causes: every field keeps the focus it was clicked into, and only its own
// setting changes, in memory and in config.json.
TEST_F(SettingsWindowTest, EachCloudFieldKeepsTheFocusWhileTyped) {
  f.store().update([](config::SettingsConfig& s) { s.cloud.active_provider = "s3"; });
  auto* window = open(SettingsPage::Cloud);
  window->resize(880, 700);
  window->activateWindow();
  ASSERT_TRUE(test::run_until([&] { return window->isActiveWindow(); }));
  render(window);

  struct Case {
    const char* key;
    std::string config::S3ProviderConfig::* field;
    const char* json_key;
  };
  const Case cases[] = {{"cloud.s3.endpoint", &config::S3ProviderConfig::endpoint, "endpoint"},
                        {"cloud.s3.bucket", &config::S3ProviderConfig::bucket, "bucket"},
                        {"cloud.s3.accessKeyId", &config::S3ProviderConfig::access_key_id, "accessKeyId"}};
  for (const Case& c : cases) {
    auto* field = SettingsFixture::find<QLineEdit>(window, c.key);
    ASSERT_NE(field, nullptr) << c.key;
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(field->hasFocus()) << c.key;
    for (const char letter : std::string_view("abcdef")) {
      QTest::keyClick(QApplication::focusWidget(), letter);
      SettingsFixture::settle();
    }
    EXPECT_TRUE(field->hasFocus()) << c.key;
    EXPECT_EQ(field->text(), "abcdef") << c.key;
    EXPECT_EQ(f.settings().cloud.s3.*c.field, "abcdef") << c.key;
    EXPECT_EQ(SettingsFixture::find<QLineEdit>(window, "cloud.s3.secretAccessKey")->text(), "") << c.key;
    EXPECT_EQ(f.settings().cloud.s3.secret_access_key, "") << c.key;
    EXPECT_TRUE(test::run_until([&] {
      const auto saved = nlohmann::json::parse(read_text(f.config_file()), nullptr, false);
      return !saved.is_discarded() && saved["cloud"]["s3"][c.json_key] == "abcdef";
    })) << c.key;
  }
  const auto saved = nlohmann::json::parse(read_text(f.config_file()));
  EXPECT_EQ(saved["cloud"]["s3"]["secretAccessKey"], "");
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-cloud-typed.png"));
}

TEST_F(SettingsWindowTest, ChangingThePreviewCornerClosesTheOpenPreview) {
  QImage picture(400, 300, QImage::Format_RGBA8888);
  picture.fill(QColor(40, 120, 200));
  const fs::path shot = f.tree / "shot.png";
  ASSERT_TRUE(picture.save(QString::fromStdString(shot.string()), "PNG"));
  preview::CapturePreviewWindow::open(f.context, shot);
  QPointer<QWidget> shown(preview::CapturePreviewWindow::find_open());
  ASSERT_FALSE(shown.isNull());

  auto* window = open(SettingsPage::General);
  // Another setting leaves the preview where it is.
  QTest::mouseClick(SettingsFixture::find<QAbstractButton>(window, "general.showDeletionNotifications-switch"),
                    Qt::LeftButton);
  render(window);
  EXPECT_FALSE(f.settings().general.show_deletion_notifications);
  EXPECT_TRUE(registry::is_open(registry::WindowKind::CapturePreview));

  auto* corner = SettingsFixture::find<QComboBox>(window, "general.previewCorner-select");
  ASSERT_NE(corner, nullptr);
  corner->setFocus();
  QTest::keyClick(corner, Qt::Key_Down);
  EXPECT_EQ(f.settings().preview.corner, "bottom-left");
  SettingsFixture::settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(registry::is_open(registry::WindowKind::CapturePreview));
  EXPECT_TRUE(shown.isNull());
}

TEST_F(SettingsWindowTest, AppearanceChangesInstallTheThemeAgain) {
  f.store().update([](config::SettingsConfig& s) { s.appearance.mode = "dark"; });
  theme::install(f.context.theme, theme::kDark, "default");
  auto* window = open(SettingsPage::Appearance);
  window->select_setting(entry("appearance.mode"), "light");
  EXPECT_EQ(theme::current_mode(f.context.theme), theme::kLight);
  EXPECT_EQ(f.settings().appearance.mode, "light");
  // A select that reports nothing changes nothing.
  const auto changes = f.store().changes();
  window->select_setting(entry("appearance.mode"), std::nullopt);
  EXPECT_EQ(f.store().changes(), changes);
}

// WCAG contrast of the text inside `rect` of a grab: the most frequent colour
// is the background, the pixel farthest from it in luminance the text.
double text_contrast(const QImage& grab, const QRect& rect) {
  const auto luminance = [](QRgb c) {
    const auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
  };
  std::map<QRgb, int> counts;
  const QRect inside = rect.intersected(grab.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[grab.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0;
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  const double lb = luminance(background);
  double best = 1;
  for (const auto& [colour, count] : counts) {
    const double lt = luminance(colour);
    best = std::max(best, (std::max(lb, lt) + 0.05) / (std::min(lb, lt) + 0.05));
  }
  return best;
}

// Light and dark in both directions with the window open: the sidebar, its
// current-page marker and the rows all read in the new appearance.
TEST_F(SettingsWindowTest, AnAppearanceSwitchRestylesTheOpenWindow) {
  for (const auto& [from, to, name] : {std::tuple{"dark", "light", "light"}, std::tuple{"light", "dark", "dark"}}) {
    f.store().update([from](config::SettingsConfig& s) { s.appearance.mode = from; });
    theme::install(f.context.theme, std::string_view(from) == "dark" ? theme::kDark : theme::kLight, "default");
    auto* window = open(SettingsPage::Appearance);
    ASSERT_NE(window, nullptr);
    window->resize(880, 700);
    window->show();
    render(window);

    auto* mode = SettingsFixture::find<QComboBox>(window, "appearance.mode-select");
    ASSERT_NE(mode, nullptr);
    const int index = mode->findText(std::string_view(to) == "light" ? "Light" : "Dark");
    ASSERT_GE(index, 0);
    mode->setCurrentIndex(index);
    Q_EMIT mode->activated(index);
    SettingsFixture::settle();
    render(window);
    ASSERT_EQ(f.settings().appearance.mode, to);

    const QImage grab = window->grab().toImage();
    fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
    grab.save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-after-switch-to-" + name + ".png");
    int checked = 0;
    for (const char* id : {"settings-nav-general", "settings-nav-appearance", "settings-nav-storage",
                           "settings-nav-about"}) {
      auto* button = SettingsFixture::find<QWidget>(window, id);
      ASSERT_NE(button, nullptr) << id;
      const QRect rect(button->mapTo(window, QPoint(0, 0)), button->size());
      EXPECT_GE(text_contrast(grab, rect), 4.5) << id << " after switching to " << name;
      ++checked;
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->text() != "Appearance" || !label->isVisibleTo(window)) continue;
      const QRect rect(label->mapTo(window, QPoint(0, 0)), label->size());
      EXPECT_GE(text_contrast(grab, rect), 4.5) << "row title after switching to " << name;
      ++checked;
    }
    EXPECT_GE(checked, 5);
    window->close();
    SettingsFixture::settle();
  }
}

TEST_F(SettingsWindowTest, TheCurrentPageIsMarkedAndTheFolderRowsShareTheirHeading) {
  theme::install(f.context.theme, theme::kDark, "default");  // as the launch does
  auto* window = open(SettingsPage::General);
  window->resize(880, 700);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTest::mouseClick(SettingsFixture::find<QWidget>(window, "settings-nav-storage"), Qt::LeftButton);
  render(window);
  const QImage grab = window->grab().toImage();
  const auto fill_of = [&](const char* id) {
    auto* button = SettingsFixture::find<QWidget>(window, id);
    const QPoint inside = button->mapTo(window, QPoint(4, button->height() / 2));
    return grab.pixel(inside);
  };
  // The current page's button is filled; the others show the sidebar.
  EXPECT_NE(fill_of("settings-nav-storage"), fill_of("settings-nav-general"));
  EXPECT_EQ(fill_of("settings-nav-general"), fill_of("settings-nav-shortcuts"));
  auto* screenshots = SettingsFixture::find<QLabel>(window, "storage.screenshotsPath-title");
  auto* recordings = SettingsFixture::find<QLabel>(window, "storage.recordingsPath-title");
  ASSERT_TRUE(screenshots && recordings);
  EXPECT_EQ(screenshots->text(), "Save Location");
  EXPECT_EQ(recordings->text(), "Save Location");
  EXPECT_TRUE(screenshots->isVisible() && recordings->isVisible());
  // The ids tell the rows apart.
  EXPECT_TRUE(SettingsFixture::find<QWidget>(window, "storage.screenshotsPath-browse"));
  EXPECT_TRUE(SettingsFixture::find<QWidget>(window, "storage.recordingsPath-browse"));
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(grab.save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-storage.png"));
}

// The token chips wrap inside the page: at the window's default size the
// pattern field and both folder buttons stay within the visible body.
TEST_F(SettingsWindowTest, TheNamingTokenChipsWrapWithinTheWindow) {
  auto* window = open(SettingsPage::Storage);
  window->resize(880, 700);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTest::mouseClick(SettingsFixture::find<QWidget>(window, "naming-pattern-help"), Qt::LeftButton);
  SettingsFixture::settle();
  ASSERT_TRUE(window->naming_tokens_shown());
  EXPECT_EQ(window->width(), 880);
  auto* body = SettingsFixture::find<QScrollArea>(window, "settings-content-body");
  ASSERT_NE(body, nullptr);
  QWidget* viewport = body->viewport();
  const auto inside_viewport = [&](const char* id) {
    auto* widget = SettingsFixture::find<QWidget>(window, id);
    if (!widget || !widget->isVisible()) return false;
    const QRect rect(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return rect.left() >= 0 && rect.right() < viewport->width();
  };
  for (const char* id : {"storage.namingPattern", "storage.screenshotsPath-browse", "storage.recordingsPath-browse",
                         "naming-tokens"})
    EXPECT_TRUE(inside_viewport(id)) << id;
  std::set<int> rows;
  for (QWidget* chip : window->findChildren<QWidget*>(QRegularExpression("^naming-token-"))) {
    EXPECT_TRUE(inside_viewport(chip->objectName().toUtf8().constData())) << chip->objectName().toStdString();
    rows.insert(chip->mapTo(viewport, QPoint(0, 0)).y());
  }
  EXPECT_GT(rows.size(), 1u);
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-storage-tokens.png"));
}

TEST_F(SettingsWindowTest, HideDesktopIconsWithoutAccessibilityOnlyPrompts) {
  f.permissions->accessibility = false;
  auto* window = open(SettingsPage::Screenshot);
  const auto changes = f.store().changes();
  SettingsFixture::click(window, "screenshot.hideDesktopIcons-switch");
  EXPECT_EQ(f.permissions->prompts, 1);
  EXPECT_FALSE(f.settings().screenshot.hide_desktop_icons);
  EXPECT_EQ(f.store().changes(), changes);
  render(window);
  EXPECT_FALSE(SettingsFixture::find<QAbstractButton>(window, "screenshot.hideDesktopIcons-switch")->isChecked());

  f.permissions->accessibility = true;
  SettingsFixture::click(window, "screenshot.hideDesktopIcons-switch");
  EXPECT_TRUE(f.settings().screenshot.hide_desktop_icons);
}

TEST_F(SettingsWindowTest, NamingPatternTokensResetAndValidation) {
  f.store().update([](config::SettingsConfig& s) { s.storage.naming_pattern = "%type %Y"; });
  auto* window = open(SettingsPage::Storage);
  EXPECT_EQ(SettingsFixture::find(window, "naming-tokens"), nullptr);
  SettingsFixture::click(window, "naming-pattern-help");
  render(window);
  ASSERT_NE(SettingsFixture::find(window, "naming-tokens"), nullptr);
  SettingsFixture::click(window, "naming-token-%H");
  EXPECT_EQ(f.settings().storage.naming_pattern, "%type %Y%H");
  render(window);
  EXPECT_EQ(SettingsFixture::find<QLineEdit>(window, "storage.namingPattern")->text(), "%type %Y%H");

  auto* input = SettingsFixture::find<QLineEdit>(window, "storage.namingPattern");
  input->setText("%H:%M");
  Q_EMIT input->textEdited("%H:%M");
  render(window);
  EXPECT_EQ(f.settings().storage.naming_pattern, "%H:%M");  // stored although invalid
  EXPECT_EQ(SettingsFixture::find<QLabel>(window, "naming-pattern-error")->text(),
            "Pattern contains invalid characters");
  EXPECT_NE(SettingsFixture::find<QLabel>(window, "naming-pattern-preview")->text().toStdString().find(".png"),
            std::string::npos);

  SettingsFixture::click(window, "naming-pattern-reset");
  render(window);
  EXPECT_EQ(f.settings().storage.naming_pattern, "%type %Y-%m-%d at %H.%M.%S");
  EXPECT_EQ(SettingsFixture::find<QLineEdit>(window, "storage.namingPattern")->text(), "%type %Y-%m-%d at %H.%M.%S");
  EXPECT_EQ(SettingsFixture::find(window, "naming-pattern-error"), nullptr);
  SettingsFixture::click(window, "naming-pattern-help");
  render(window);
  EXPECT_EQ(SettingsFixture::find(window, "naming-tokens"), nullptr);
}

TEST_F(SettingsWindowTest, RestHeadersAreAddedEditedAndRemovedByIndex) {
  // Without a deployment key the credential cannot be sealed; the settings
  // writer says so when it saves, also after the body has returned.
  test::AllowLoggedErrors::for_the_rest_of_this_case();
  f.store().update([](config::SettingsConfig& s) {
    s.cloud.active_provider = "rest";
    s.cloud.rest.headers = {{"A", "1"}, {"B", "2"}, {"C", "3"}};
  });
  auto* window = open(SettingsPage::Cloud);
  EXPECT_EQ(SettingsFixture::find<QLineEdit>(window, "cloud.rest.headers.1.key")->text(), "B");
  SettingsFixture::click(window, "rest-header-remove-1");
  render(window);
  EXPECT_EQ(f.settings().cloud.rest.headers, (std::vector<config::RestHeader>{{"A", "1"}, {"C", "3"}}));
  EXPECT_EQ(SettingsFixture::find<QLineEdit>(window, "cloud.rest.headers.1.key")->text(), "C");
  EXPECT_EQ(SettingsFixture::find(window, "rest-header-remove-2"), nullptr);

  const auto changes = f.store().changes();
  window->remove_rest_header(5);  // past the end: nothing removed, still counted
  EXPECT_EQ(f.settings().cloud.rest.headers.size(), 2u);
  EXPECT_EQ(f.store().changes(), changes + 1);

  SettingsFixture::click(window, "rest-header-add");
  render(window);
  auto* value = SettingsFixture::find<QLineEdit>(window, "cloud.rest.headers.2.value");
  ASSERT_NE(value, nullptr);
  value->setText("token");
  Q_EMIT value->textEdited("token");
  EXPECT_EQ(f.settings().cloud.rest.headers.back(), (config::RestHeader{"", "token"}));
}

class ShortcutRecorderTest : public SettingsWindowTest {
 protected:
  void SetUp() override {
    window = open(SettingsPage::Shortcuts);
    ASSERT_NE(window, nullptr);
  }
  QString label(const QString& key) {
    auto* button = SettingsFixture::find<QWidget>(window, key + "-shortcut");
    auto* text = button ? button->findChild<QLabel*>() : nullptr;
    return text ? text->text() : QString();
  }
  SettingsWindow* window = nullptr;
};

TEST_F(ShortcutRecorderTest, AGlobalShortcutIsStoredWhenTheKeysAreReleased) {
  SettingsFixture::click(window, "shortcuts.screenshot.area-shortcut");
  render(window);
  EXPECT_EQ(window->recording_key(), "shortcuts.screenshot.area");
  EXPECT_EQ(label("shortcuts.screenshot.area"), "Press keys...");
  EXPECT_EQ(SettingsFixture::find(window, "shortcuts.screenshot.area-clear"), nullptr);

  // A key without a modifier is not a global shortcut: still recording.
  SettingsFixture::press(window, Qt::Key_4, Qt::NoModifier, "4");
  EXPECT_EQ(window->recording_key(), "shortcuts.screenshot.area");

  // Shift held, 4 then 5: the first release stores the last key pressed.
  SettingsFixture::press(window, Qt::Key_4, Qt::ControlModifier | Qt::ShiftModifier, "$", false);
  SettingsFixture::press(window, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier, "%", false);
  EXPECT_EQ(f.settings().shortcuts.screenshot.area, config::SettingsConfig{}.shortcuts.screenshot.area);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
  QCoreApplication::sendEvent(window, &up);
  EXPECT_EQ(f.settings().shortcuts.screenshot.area, "Control+Shift+5");
  EXPECT_FALSE(window->recording_key());
  // The global shortcuts were registered again with it.
  ASSERT_FALSE(f.shell->last_bindings.empty());
  EXPECT_EQ(f.shell->last_bindings.front(), (config::GlobalShortcut{"Control+Shift+5", "capture-area"}));
}

TEST_F(ShortcutRecorderTest, EscapeCancelsBackspaceClearsAndAPageSwitchEnds) {
  const std::string before = f.settings().shortcuts.screenshot.window;
  window->start_shortcut_recording("shortcuts.screenshot.window");
  SettingsFixture::press(window, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_FALSE(window->recording_key());
  EXPECT_EQ(f.settings().shortcuts.screenshot.window, before);

  window->start_shortcut_recording("shortcuts.screenshot.window");
  SettingsFixture::press(window, Qt::Key_Backspace, Qt::NoModifier);
  EXPECT_EQ(f.settings().shortcuts.screenshot.window, "");
  render(window);
  EXPECT_EQ(label("shortcuts.screenshot.window"), "Record shortcut");
  EXPECT_EQ(SettingsFixture::find(window, "shortcuts.screenshot.window-clear"), nullptr);

  window->start_shortcut_recording("shortcuts.history");
  window->set_page(SettingsPage::General);
  EXPECT_FALSE(window->recording_key());
  EXPECT_EQ(f.settings().shortcuts.history, "");
}

TEST_F(ShortcutRecorderTest, SingleKeyToolsStoreAtOnceAndRefuseWhatIsNoLetterOrDigit) {
  window->start_shortcut_recording("shortcuts.editor.pen");
  render(window);
  EXPECT_EQ(label("shortcuts.editor.pen"), "Press key...");
  SettingsFixture::press(window, Qt::Key_F5, Qt::NoModifier, {}, false);
  SettingsFixture::press(window, Qt::Key_Minus, Qt::NoModifier, "-", false);
  EXPECT_EQ(window->recording_key(), "shortcuts.editor.pen");
  SettingsFixture::press(window, Qt::Key_Q, Qt::ControlModifier, "q", false);
  EXPECT_EQ(f.settings().shortcuts.editor.pen, "q");
  EXPECT_FALSE(window->recording_key());
  render(window);
  EXPECT_EQ(label("shortcuts.editor.pen"), "Q");
}

TEST_F(ShortcutRecorderTest, ClearButtonEmptiesAndControlFFocusesTheSearch) {
  SettingsFixture::click(window, "shortcuts.allInOne-clear");
  EXPECT_EQ(f.settings().shortcuts.all_in_one, "");

  window->show();
  window->activateWindow();
  SettingsFixture::press(window, Qt::Key_F, Qt::ControlModifier, "f");
  EXPECT_TRUE(test::run_until([&] { return window->search_input()->hasFocus(); }, std::chrono::seconds(2)) ||
              QApplication::focusWidget() == window->search_input());

  // While recording, Control-F is a candidate shortcut instead.
  window->start_shortcut_recording("shortcuts.history");
  SettingsFixture::press(window, Qt::Key_F, Qt::ControlModifier, "f");
  EXPECT_EQ(f.settings().shortcuts.history, "Control+F");
}

TEST_F(ShortcutRecorderTest, TheShortcutFilterNarrowsThePageAndSaysWhenNothingMatches) {
  auto* filter = SettingsFixture::find<QLineEdit>(window, "settings-shortcut-search");
  ASSERT_NE(filter, nullptr);
  filter->setText("pen");
  render(window);
  // "Open" holds "pen" too.
  EXPECT_THAT(shown_keys(*window), ::testing::ElementsAre("shortcuts.history", "shortcuts.openInEditor",
                                                          "shortcuts.clipboardInEditor", "shortcuts.editor.pen"));
  filter->setText("nothing here");
  render(window);
  EXPECT_TRUE(shown_keys(*window).empty());
  EXPECT_EQ(SettingsFixture::find<QLabel>(window, "settings-shortcuts-empty")->text(),
            "No shortcuts found for \"nothing here\"");
  filter->clear();
}

TEST(ShortcutButtonLabel, ReadsWhatTheRowIsDoing) {
  EXPECT_EQ(shortcut_button_label("p", true, false), "P");
  EXPECT_EQ(shortcut_button_label("", true, false), "Press a key");
  EXPECT_EQ(shortcut_button_label("", false, false), "Record shortcut");
  EXPECT_EQ(shortcut_button_label("p", true, true), "Press key...");
  EXPECT_EQ(shortcut_button_label("Control+Shift+4", false, true), "Press keys...");
  EXPECT_EQ(shortcut_button_label("Control+Shift+4", false, false), hotkeys::shortcut_label("Control+Shift+4"));
}

class FolderChooserTest : public SettingsWindowTest {
 protected:
  using Choice = std::optional<fs::path>;
  void SetUp() override {
    window = open(SettingsPage::Storage);
    window->set_folder_chooser([this](QWidget* parent, const QString& title) {
      ++opened;
      last_title = title;
      EXPECT_EQ(parent, window);
      promise = std::make_shared<QPromise<Choice>>();
      promise->start();
      return promise->future();
    });
  }
  void answer(Choice choice) {
    promise->addResult(choice);
    promise->finish();
    EXPECT_TRUE(test::run_until([&] { return !window->folder_chooser_open(); }));
  }

  SettingsWindow* window = nullptr;
  int opened = 0;
  QString last_title;
  std::shared_ptr<QPromise<Choice>> promise;
};

TEST_F(FolderChooserTest, AChosenFolderIsStoredAndASecondClickOpensNothing) {
  SettingsFixture::click(window, "storage.screenshotsPath-browse");
  SettingsFixture::click(window, "storage.screenshotsPath-browse");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(last_title, "Choose screenshots folder");
  answer(fs::path("/data/shots"));
  EXPECT_EQ(f.settings().storage.screenshots_path, "/data/shots");
  render(window);
  EXPECT_EQ(SettingsFixture::find<QLabel>(window, "storage.screenshotsPath-path")->text(), "/data/shots");
  EXPECT_NE(SettingsFixture::find(window, "storage.screenshotsPath-reset"), nullptr);

  SettingsFixture::click(window, "storage.recordingsPath-browse");
  EXPECT_EQ(last_title, "Choose recordings folder");
  answer(std::nullopt);  // cancelled
  EXPECT_EQ(f.settings().storage.recordings_path, "");
  render(window);
  EXPECT_EQ(SettingsFixture::find<QLabel>(window, "storage.recordingsPath-path")->text(), "Default location");
}

TEST_F(FolderChooserTest, AResetWhileThePanelIsOpenWinsAndBadNamesAreMended) {
  f.store().update([](config::SettingsConfig& s) { s.storage.recordings_path = "/old"; });
  render(window);
  SettingsFixture::click(window, "storage.recordingsPath-browse");
  SettingsFixture::click(window, "storage.recordingsPath-reset");
  answer(fs::path("/new"));
  EXPECT_EQ(f.settings().storage.recordings_path, "");

  SettingsFixture::click(window, "storage.recordingsPath-browse");
  answer(fs::path(std::string("/data/caf\xE9")));
  EXPECT_EQ(f.settings().storage.recordings_path, "/data/caf\xEF\xBF\xBD");
}

TEST_F(SettingsWindowTest, TheRealFolderPanelCanBeDrivenToAnAnswer) {
  auto* window = open(SettingsPage::Storage);
  const fs::path folder = f.tree / "chosen";
  fs::create_directories(folder);
  SettingsFixture::click(window, "storage.screenshotsPath-browse");
  QFileDialog* panel = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    panel = window->findChild<QFileDialog*>("folder-chooser");
    return panel != nullptr;
  }));
  EXPECT_EQ(panel->windowTitle(), "Choose screenshots folder");
  EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
  panel->setDirectory(QString::fromStdString(folder.string()));
  panel->selectFile(QString::fromStdString(folder.string()));
  static_cast<QDialog*>(panel)->accept();
  EXPECT_TRUE(test::run_until([&] { return !f.settings().storage.screenshots_path.empty(); }));
  EXPECT_EQ(fs::path(f.settings().storage.screenshots_path), folder);
}

TEST_F(SettingsWindowTest, AboutShowsTheAppIcon) {
  auto* window = open(SettingsPage::About);
  window->resize(880, 700);
  render(window);
  SettingsFixture::expect_app_icon(window, 64);
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-about.png"));
}

// A check that cannot reach its server says so in words, not in the HTTP
// library's ("Could not resolve host: ..."). A name under .invalid never
// resolves, with or without a network.
TEST_F(SettingsWindowTest, AboutSaysInWordsWhyTheUpdateCheckFailed) {
  test::ScopedEnv direct{"no_proxy", "*"};
  test::ScopedEnv direct_upper{"NO_PROXY", "*"};
  auto* window = open(SettingsPage::About);
  window->resize(880, 700);
  window->set_release_check([] {
    return update::check_latest_release("1.0.7", update::ReleaseFeed{"http://marvokel-releases.invalid"});
  });
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  render(window);
  QAbstractButton* check = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    check = SettingsFixture::find<QAbstractButton>(window, "about-check-updates");
    return check != nullptr && check->isVisible();
  }));
  QTest::mouseClick(check, Qt::LeftButton);
  QLabel* message = nullptr;
  ASSERT_TRUE(test::run_until([&] {
    render(window);
    message = SettingsFixture::find<QLabel>(window, "about-update-error");
    return message != nullptr && message->isVisible();
  }));
  EXPECT_EQ(SettingsFixture::find<QLabel>(window, "about-update-status")->text().toStdString(), "Update check failed");
  EXPECT_EQ(message->text().toStdString(),
            "could not find the server marvokel-releases.invalid: there is no network connection, or the name is "
            "wrong");
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-about-check-failed.png"));
}

TEST_F(SettingsWindowTest, PictureForReview) {
  auto* window = open(SettingsPage::General);
  window->resize(880, 700);
  render(window);
  fs::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings.png"));
}

}  // namespace
}  // namespace marvokel::settings
