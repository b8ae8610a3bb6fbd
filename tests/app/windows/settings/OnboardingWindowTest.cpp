// The onboarding window: it opens on first launch only, walks its steps,
// records the three capture shortcuts and stores how it ended. A picture
// goes to build/artifacts/onboarding.png.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScreen>

#include "app/ui/icon/Icon.h"
#include "app/windows/onboarding/OnboardingWindow.h"
#include "app/windows/registry/WindowRegistry.h"
#include "SettingsFixture.h"
#include "support/RecordingProgram.h"
#include "common/json/Json.h"

namespace marvokel::onboarding {
namespace {

using test::SettingsFixture;

// Lets the queued render run.
void rendered(OnboardingWindow& window) {
  SettingsFixture::settle();
  window.render();
}

// The texts of the permission row `id`, top to bottom.
QStringList row_texts(OnboardingWindow& window, const char* id) {
  for (auto* card : window.findChildren<QWidget*>())
    if (card->property("rowId").toString() == id) {
      QStringList texts;
      for (auto* label : card->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
      return texts;
    }
  return {};
}

OnboardingWindow* open_window() {
  auto handle = registry::window_handle(registry::WindowKind::Onboarding);
  return handle ? handle->view<OnboardingWindow>() : nullptr;
}

TEST(Onboarding, OpensOnFirstLaunchOnlyAndStoresHowItEnded) {
  for (const bool finish : {false, true}) {
    SettingsFixture f;
    f.permissions->accessibility = true;
    ASSERT_TRUE(OnboardingWindow::open_if_needed(f.context));
    auto* window = open_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(500, 650));
    EXPECT_EQ(window->minimumSize(), QSize(500, 650));
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(window->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    ASSERT_NE(f.context.dock, nullptr);
    EXPECT_TRUE(f.context.dock->holds(window));
    // A second launch step while it is open opens nothing more.
    EXPECT_FALSE(OnboardingWindow::open_if_needed(f.context));

    if (finish) {
      for (int i = 0; i < kLastStep; ++i) {
        SettingsFixture::click(window, "onboarding-next");
        rendered(*window);
      }
      SettingsFixture::click(window, "onboarding-continue");
    } else {
      SettingsFixture::click(window, "onboarding-skip");
    }
    SettingsFixture::settle();
    EXPECT_FALSE(registry::is_open(registry::WindowKind::Onboarding));
    EXPECT_EQ(f.settings().onboarding.completed, finish);
    EXPECT_EQ(f.settings().onboarding.skipped, !finish);
    // Saved by the settings writer.
    EXPECT_TRUE(test::run_until([&] {
      std::ifstream in(f.config_file());
      const auto file = json::Json::parse(in, nullptr, false);
      return !file.is_discarded() && file.contains("onboarding") &&
             file["onboarding"].value("completed", !finish) == finish &&
             file["onboarding"].value("skipped", finish) == !finish;
    }));
    EXPECT_FALSE(OnboardingWindow::open_if_needed(f.context));
  }
}

TEST(Onboarding, ClosingItStoresNothingSoItOpensAgain) {
  SettingsFixture f;
  ASSERT_TRUE(OnboardingWindow::open_if_needed(f.context));
  open_window()->close();
  SettingsFixture::settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f.settings().onboarding, config::OnboardingConfig{});
  EXPECT_TRUE(OnboardingWindow::open_if_needed(f.context));
  EXPECT_EQ(open_window()->step(), 0);
}

TEST(Onboarding, StepsMoveOneAtATimeWithTheRightButtons) {
  SettingsFixture f;
  OnboardingWindow window(f.context);
  EXPECT_EQ(SettingsFixture::find(&window, "onboarding-back"), nullptr);
  EXPECT_NE(SettingsFixture::find(&window, "onboarding-dot-0-current"), nullptr);
  window.previous_step();
  EXPECT_EQ(window.step(), 0);
  SettingsFixture::click(&window, "onboarding-next");
  rendered(window);
  SettingsFixture::click(&window, "onboarding-next");
  rendered(window);
  EXPECT_EQ(window.step(), 2);
  EXPECT_NE(SettingsFixture::find(&window, "onboarding-dot-0-past"), nullptr);
  EXPECT_NE(SettingsFixture::find(&window, "onboarding-dot-3-upcoming"), nullptr);
  SettingsFixture::click(&window, "onboarding-back");
  rendered(window);
  EXPECT_EQ(window.step(), 1);
  EXPECT_NE(SettingsFixture::find(&window, "onboarding-open-keyboard-settings"), nullptr);
  window.next_step();
  window.next_step();
  rendered(window);
  EXPECT_EQ(window.step(), kLastStep);
  EXPECT_EQ(SettingsFixture::find(&window, "onboarding-next"), nullptr);
  EXPECT_NE(SettingsFixture::find(&window, "onboarding-continue"), nullptr);
  window.next_step();
  EXPECT_EQ(window.step(), kLastStep);
}

TEST(Onboarding, PermissionStepFollowsThePermissionsWithoutUserAction) {
  SettingsFixture f;
  f.permissions->accessibility = false;
  OnboardingWindow window(f.context);
  window.set_permission_refresh_interval(std::chrono::milliseconds(20));
  for (int i = 0; i < kLastStep; ++i) window.next_step();
  rendered(window);
  EXPECT_TRUE(window.permission_refresh());
  auto* done = SettingsFixture::find<QAbstractButton>(&window, "onboarding-continue");
  EXPECT_FALSE(done->isEnabled());
  EXPECT_NE(SettingsFixture::find(&window, "onboarding-accessibility"), nullptr);  // "Not offered by this X server"
  EXPECT_EQ(SettingsFixture::find(&window, "onboarding-screen-recording"), nullptr);
  // Each row says what it is and why it is needed.
  EXPECT_EQ(row_texts(window, "onboarding-screen-recording"),
            (QStringList{"Screen Recording", "Required to capture screenshots of your screen"}));
  EXPECT_EQ(row_texts(window, "onboarding-accessibility"),
            (QStringList{"Accessibility", "Required to hide desktop icons when capturing",
                         "Not offered by this X server"}));
  window.resize(500, 650);
  std::filesystem::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window.grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/onboarding-desktop-check.png"));

  f.permissions->accessibility = true;
  ASSERT_TRUE(test::run_until(
      [&] { return SettingsFixture::find<QAbstractButton>(&window, "onboarding-continue")->isEnabled(); }));
  EXPECT_EQ(SettingsFixture::find(&window, "onboarding-accessibility"), nullptr);

  // Back ends the refresh; forward again starts a new one.
  window.previous_step();
  ASSERT_TRUE(test::run_until([&] { return !window.permission_refresh(); }));
  window.next_step();
  EXPECT_TRUE(window.permission_refresh());
}

TEST(Onboarding, RecordsTheThreeCaptureShortcuts) {
  SettingsFixture f;
  OnboardingWindow window(f.context);
  window.next_step();
  window.next_step();
  rendered(window);
  const std::string area_before = f.settings().shortcuts.screenshot.area;

  SettingsFixture::click(&window, "onboarding-shortcut-window-shortcut");
  EXPECT_EQ(window.recording(), "onboarding-shortcut-window");
  SettingsFixture::press(&window, Qt::Key_A, Qt::NoModifier, "a");  // no modifier: ignored
  EXPECT_EQ(window.recording(), "onboarding-shortcut-window");
  SettingsFixture::press(&window, Qt::Key_Delete, Qt::ControlModifier);  // Delete is a key like any other
  EXPECT_EQ(f.settings().shortcuts.screenshot.window, "Control+Delete");
  EXPECT_FALSE(window.recording());
  // Registered at once, as a change made in the settings window is.
  EXPECT_NE(std::find(f.shell->last_bindings.begin(), f.shell->last_bindings.end(),
                      config::GlobalShortcut{"Control+Delete", "capture-window"}),
            f.shell->last_bindings.end());

  window.start_recording("onboarding-shortcut-screen");
  SettingsFixture::press(&window, Qt::Key_6, Qt::ControlModifier | Qt::ShiftModifier, "^");
  EXPECT_EQ(f.settings().shortcuts.screenshot.screen, "Control+Shift+6");

  window.start_recording("onboarding-shortcut-area");
  SettingsFixture::press(&window, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(f.settings().shortcuts.screenshot.area, area_before);
  window.start_recording("onboarding-shortcut-area");
  SettingsFixture::press(&window, Qt::Key_Backspace, Qt::NoModifier);
  EXPECT_EQ(f.settings().shortcuts.screenshot.area, "");
  rendered(window);
  EXPECT_EQ(SettingsFixture::find(&window, "onboarding-shortcut-area-clear"), nullptr);
  ASSERT_NE(SettingsFixture::find(&window, "onboarding-shortcut-screen-clear"), nullptr);
  SettingsFixture::click(&window, "onboarding-shortcut-screen-clear");
  EXPECT_EQ(f.settings().shortcuts.screenshot.screen, "");
}

// "Open Keyboard Settings" on a desktop without a settings program says so
// and names the app's own Shortcuts page; with one it starts it and says
// nothing.
TEST(Onboarding, OpenKeyboardSettingsSaysWhenTheDesktopHasNone) {
  SettingsFixture f;
  const auto empty = f.tree / "empty-bin";
  std::filesystem::create_directories(empty);
  OnboardingWindow window(f.context);
  window.resize(OnboardingWindow::kWindowSize);
  window.show();
  window.next_step();
  rendered(window);
  {
    test::ScopedEnv path("PATH", empty.string());
    SettingsFixture::click(&window, "onboarding-open-keyboard-settings");
    rendered(window);
  }
  auto* missing = SettingsFixture::find<QLabel>(&window, "onboarding-keyboard-settings-missing");
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->isVisible());
  EXPECT_TRUE(missing->text().startsWith("No keyboard settings program was found on this desktop."))
      << missing->text().toStdString();
  EXPECT_TRUE(missing->text().contains("Settings \u2192 Shortcuts")) << missing->text().toStdString();
  // The whole message shows inside the window.
  QApplication::processEvents();
  const QRect shown(missing->mapTo(&window, QPoint(0, 0)), missing->size());
  EXPECT_TRUE(window.rect().contains(shown)) << shown.y() << " + " << shown.height();
  EXPECT_GE(missing->height(), missing->heightForWidth(missing->width()));
  std::filesystem::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window.grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/onboarding-no-keyboard-settings.png"));

  test::RecordingProgram settings(f.tree / "bin", "gnome-control-center");
  {
    test::ScopedEnv path("PATH", settings.folder().string() + ":/bin");
    SettingsFixture::click(&window, "onboarding-open-keyboard-settings");
    rendered(window);
  }
  EXPECT_TRUE(test::run_until([&] { return !settings.calls().empty(); }));
  EXPECT_EQ(SettingsFixture::find(&window, "onboarding-keyboard-settings-missing"), nullptr);
}

TEST(Onboarding, WelcomeShowsTheApertureTileAndAPictureForReview) {
  SettingsFixture f;
  OnboardingWindow window(f.context);
  window.resize(500, 650);
  auto* welcome = window.findChild<QWidget*>("onboarding-step-0");
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(window.findChild<QWidget*>("app-icon"), nullptr);
  // The header's tile is the first of the step (the feature cards hold smaller ones).
  auto* tile = welcome->findChild<QWidget*>("onboarding-tile");
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->size(), QSize(64, 64));
  EXPECT_TRUE(tile->styleSheet().contains("border-radius:4px")) << tile->styleSheet().toStdString();
  const auto glyphs = tile->findChildren<icon::Icon*>();
  ASSERT_EQ(glyphs.size(), 1);
  EXPECT_EQ(glyphs[0]->size(), QSize(32, 32));
  std::unique_ptr<icon::Icon> aperture(icon::icon_element("aperture", 32));
  ASSERT_TRUE(aperture->path());
  EXPECT_EQ(glyphs[0]->path(), aperture->path());
  window.show();
  QApplication::processEvents();
  // The step and its footer stand in the middle of the body, the room left
  // over shared above and below them.
  auto* body = window.findChild<QScrollArea*>("onboarding-body");
  auto* step = window.findChild<QWidget*>("onboarding-step-0");
  auto* skip = window.findChild<QWidget*>("onboarding-skip");
  ASSERT_TRUE(body && step && skip);
  const int top = step->mapTo(body->viewport(), QPoint(0, 0)).y();
  const int bottom = body->viewport()->height() - skip->mapTo(body->viewport(), QPoint(0, skip->height())).y();
  EXPECT_GT(top, 40);
  EXPECT_NEAR(top, bottom, 48) << "room above " << top << ", below " << bottom;
  std::filesystem::create_directories(MARVOKEL_ARTIFACTS_DIR);
  EXPECT_TRUE(window.grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/onboarding.png"));
}

}  // namespace
}  // namespace marvokel::onboarding
