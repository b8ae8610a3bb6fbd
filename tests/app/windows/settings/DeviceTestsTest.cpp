// The Devices page's "Mic Test" and "Test Video" buttons against a daemon that
// never answers: the window stays responsive while the request waits, and
// the button goes back once the request's time limit has passed.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/daemon/DaemonClient.h"
#include "app/state/ActivityFlags.h"
#include "app/windows/settings/Devices.h"
#include "app/windows/settings/SettingsWindow.h"
#include "support/FakeDaemon.h"
#include "support/LoggedErrors.h"
#include "support/StderrCapture.h"
#include "SettingsFixture.h"

namespace marvokel::settings {
namespace {

using namespace std::chrono_literals;

// The text of the label inside the button `id` ("Mic Test", "Stop Test", ...).
QString button_text(QWidget* window, const QString& id) {
  auto* button = test::SettingsFixture::find<QWidget>(window, id);
  if (button == nullptr) return "<no button>";
  for (auto* label : button->findChildren<QLabel*>())
    if (!label->text().isEmpty()) return label->text();
  return "<no label>";
}

TEST(DeviceTestButtons, ADaemonThatDoesNotAnswerNeverHoldsTheWindow) {
  test::AllowLoggedErrors expected_errors;
  test::SettingsFixture f;
  test::FakeDaemon fake("ready\nhang");
  daemon::DaemonClientOptions options;
  options.timings.reply_timeout = 4s;
  options.timings.quit_grace = 50ms;
  auto client = daemon::DaemonClient::create(test::FakeDaemon::program(), std::move(options));
  ASSERT_TRUE(client->ensure_started());
  f.context.app_state->daemon = client;

  struct Case {
    const char* button;
    const char* idle;
    std::atomic<bool>& running;
    const char* failure;
  };
  const Case cases[] = {
      {"devices-mic-test", "Mic Test", settings_window::mic_test_running(), "[devices] startMicTest failed: "},
      {"devices-camera-test", "Test Video", settings_window::camera_preview_shown(),
       "[devices] camera-preview show failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    SettingsWindow::open(f.context, SettingsPage::Devices);
    auto* window = SettingsWindow::find_open();
    ASSERT_NE(window, nullptr);
    window->show();
    window->render();
    ASSERT_EQ(button_text(window, c.button), c.idle);
    test::StderrCapture log;

    auto* button = test::SettingsFixture::find<QWidget>(window, c.button);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // The click came back while the daemon still owes its answer: the test
    // shows as running instead of having waited out the time limit.
    EXPECT_TRUE(c.running.load());
    EXPECT_EQ(log.text().find(c.failure), std::string::npos) << log.text();
    window->render();
    EXPECT_EQ(button_text(window, c.button), "Stop Test");
    std::filesystem::create_directories(MARVOKEL_ARTIFACTS_DIR);
    EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-" + c.button + "-waiting.png"));

    // The unanswered request fails at its time limit and the button returns.
    ASSERT_TRUE(test::run_until([&] { return !c.running.load(); }, 30s));
    ASSERT_TRUE(test::run_until([&] { return log.text().find(c.failure) != std::string::npos; }, 10s));
    window->render();
    EXPECT_EQ(button_text(window, c.button), c.idle);
    window->close();
    test::SettingsFixture::settle();
  }
  client->shutdown();
}

// The pickers' lists load again each time one opens; the answer arrives
// while the list is open, which must stay open, show the new devices and let
// one be chosen, by the mouse or the keyboard.
TEST(DevicePickers, AnOpenListStaysOpenWhileTheDevicesLoadAgain) {
  test::SettingsFixture f;
  const std::string one =
      R"({"microphones":[{"id":"desk","label":"Desk mic"}],"cameras":[{"id":"cam0","label":"Built-in camera"}],)"
      R"("defaultMicrophoneId":"desk","defaultCameraId":"cam0"})";
  const std::string two =
      R"({"microphones":[{"id":"desk","label":"Desk mic"},{"id":"usb","label":"USB mic"}],)"
      R"("cameras":[{"id":"cam0","label":"Built-in camera"},{"id":"cam1","label":"USB camera"}],)"
      R"("defaultMicrophoneId":"desk","defaultCameraId":"cam0"})";
  std::string script = "ready\nread\nreply 1 " + one + "\n";
  for (int k = 2; k <= 8; ++k) script += fmt::format("read\nreply {} {}\n", k, two);
  script += "hang\n";
  test::FakeDaemon fake(script);
  daemon::DaemonClientOptions options;
  options.timings.quit_grace = 50ms;
  auto client = daemon::DaemonClient::create(test::FakeDaemon::program(), std::move(options));
  ASSERT_TRUE(client->ensure_started());
  f.context.app_state->daemon = client;

  SettingsWindow::open(f.context, SettingsPage::Devices);
  auto* window = SettingsWindow::find_open();
  ASSERT_NE(window, nullptr);
  window->resize(880, 700);
  window->activateWindow();
  ASSERT_TRUE(test::run_until([&] { return window->isActiveWindow(); }));
  const auto picker = [&](const char* id) { return test::SettingsFixture::find<QComboBox>(window, id); };
  ASSERT_TRUE(test::run_until([&] { return picker("devices-microphone") && picker("devices-microphone")->count() == 2; }));
  EXPECT_EQ(picker("devices-microphone")->itemText(0), "System Default (Desk mic)");

  struct Case {
    const char* id;
    bool by_keyboard;
    const char* chosen;
  };
  for (const Case& c : {Case{"devices-microphone", false, "usb"}, Case{"devices-camera", true, "cam1"}}) {
    SCOPED_TRACE(c.id);
    QComboBox* box = picker(c.id);
    ASSERT_NE(box, nullptr);
    if (c.by_keyboard) {
      box->setFocus(Qt::TabFocusReason);
      QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    } else {
      QTest::mouseClick(box, Qt::LeftButton);
    }
    ASSERT_TRUE(box->view()->isVisible());
    // The second load answers with one device more; the open list shows it.
    ASSERT_TRUE(test::run_until([&] { return !window->devices_loading(); }));
    test::SettingsFixture::settle();
    ASSERT_EQ(picker(c.id), box);
    EXPECT_TRUE(box->view()->isVisible());
    ASSERT_EQ(box->count(), 3);
    std::filesystem::create_directories(MARVOKEL_ARTIFACTS_DIR);
    EXPECT_TRUE(window->grab().save(QString(MARVOKEL_ARTIFACTS_DIR) + "/settings-" + c.id + "-open.png"));
    // Down to the last device and Return chooses it.
    while (box->view()->currentIndex().row() < 2) QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    test::SettingsFixture::settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    const auto& recording = f.settings().recording;
    EXPECT_EQ(c.by_keyboard ? recording.camera.selected_device_id : recording.selected_mic_id, c.chosen);
    window->render();
    ASSERT_NE(picker(c.id), nullptr);
    EXPECT_EQ(picker(c.id)->currentData().toString().toStdString(), c.chosen);
  }
  // The keyboard user is still on the camera picker after the page was drawn again.
  EXPECT_EQ(QApplication::focusWidget(), picker("devices-camera"));
  window->close();
  test::SettingsFixture::settle();
  client->shutdown();
}

}  // namespace
}  // namespace marvokel::settings
