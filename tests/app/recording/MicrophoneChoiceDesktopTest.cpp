// The recording bar's microphone against the built daemon on the test
// desktop, whose sound server has one null output and so one source, that
// output's monitor: as on a desktop without a microphone. The daemon lists
// no microphone, so the menu offers the switch and "System Default" only;
// settings with the microphone on (from an earlier machine) make a start
// fail with the recorder's words, and the setting stays as the user left it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/recording/DesktopPanel.h"
#include "app/recording/RecorderPhase.h"
#include "app/recording/RecordingControl.h"
#include "app/ui/menu/MenuState.h"
#include "app/ui/menu/MenuView.h"
#include "support/FakeDBusServices.h"
#include "support/LoggedErrors.h"
#include "support/QtWait.h"

namespace marvokel::recording::microphone_choice_test {
namespace {

using namespace std::chrono_literals;

// The desktop panel, with the microphone on (and the microphone of the
// machine the settings came from) or off.
struct MicrophonePanel : desktop_panel::DesktopPanel {
  explicit MicrophonePanel(bool microphone_on)
      : DesktopPanel([microphone_on](config::SettingsConfig& s) {
          s.recording.mic_enabled = microphone_on;
          if (microphone_on) s.recording.selected_mic_id = "alsa_input.usb-Blue_Microphones_Yeti-00.analog-stereo";
        }) {}
  bool microphone_setting() const { return settings->store()->snapshot().recording.mic_enabled; }
};

// The labels of the rows the bar's open menu shows.
std::vector<std::string> shown_rows(RecordingControl* panel) {
  std::vector<std::string> labels;
  const menu::MenuView* view = panel->menu_state() ? panel->menu_state()->view() : nullptr;
  if (!view || !view->isVisible()) return labels;
  for (int i = 0;; ++i) {
    QWidget* row = view->row("item-" + std::to_string(i));
    if (!row) break;
    for (const auto* label : row->findChildren<QLabel*>())
      if (!label->text().isEmpty()) labels.push_back(label->text().toStdString());
  }
  return labels;
}

std::string fmt_rows(const std::vector<std::string>& rows) {
  std::string text = "rows:";
  for (const auto& row : rows) text += " [" + row + "]";
  return text;
}

std::string toasts(const test::FakeNotificationServer& server) {
  std::string text;
  for (const auto& toast : server.shown) text += " [" + toast.summary.toStdString() + ": " + toast.body.toStdString() + "]";
  return text;
}

void save_artifact(QWidget* window, const std::string& name) {
  const auto folder = std::filesystem::path(MARVOKEL_BIN_DIR).parent_path() / "artifacts";
  std::filesystem::create_directories(folder);
  window->grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

// The open menu's row `i`, as the user would click it.
QWidget* shown_row(RecordingControl* panel, int i) {
  const menu::MenuView* view = panel->menu_state() ? panel->menu_state()->view() : nullptr;
  return view && view->isVisible() ? view->row("item-" + std::to_string(i)) : nullptr;
}

TEST(MicrophoneChoice, WithOnlyAMonitorTheMenuOffersTheSwitchAndTheSystemDefault) {
  MicrophonePanel f(false);
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  QWidget* trigger = panel->findChild<QWidget*>("recording-microphone");
  ASSERT_NE(trigger, nullptr);
  QTest::mouseClick(trigger, Qt::LeftButton);
  ASSERT_TRUE(test::run_until([&] { return shown_rows(panel).size() >= 2; }, 20s)) << fmt_rows(shown_rows(panel));
  const std::vector<std::string> expected{"Microphone", "System Default"};
  EXPECT_EQ(shown_rows(panel), expected) << "no monitor listed";

  // The daemon lists the monitor as no microphone; the menu stays as it was.
  const daemon::MediaDeviceKind microphones = daemon::MediaDeviceKind::Microphone;
  const auto lists = daemon::list_media_devices(*f.client, std::span(&microphones, 1));
  ASSERT_TRUE(lists) << lists.error().text();
  EXPECT_TRUE(lists->microphones.empty());
  EXPECT_EQ(shown_rows(panel), expected);
  const auto rows = panel->build_device_menu(DeviceKind::microphone);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[1].checked) << "the default is chosen when no microphone is";
  for (const auto& row : rows) EXPECT_FALSE(row.disabled) << row.label;
  save_artifact(panel->menu_state()->view(), "recording-microphone-menu-without-microphone");

  // The switch row turns the microphone on, as the user asked.
  QWidget* switch_row = shown_row(panel, 0);
  ASSERT_NE(switch_row, nullptr);
  EXPECT_TRUE(switch_row->isEnabled());
  QTest::mouseClick(switch_row, Qt::LeftButton);
  EXPECT_TRUE(panel->microphone());
  EXPECT_TRUE(f.microphone_setting());
}

TEST(MicrophoneChoice, AMicrophoneOnFromAnotherMachineFailsTheStartAndStaysOnUntilSwitchedOff) {
  test::AllowLoggedErrors expected_errors;
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  MicrophonePanel f(true);
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->microphone());
  ASSERT_TRUE(test::run_until([&] { return panel->can_start(); }, 10s));
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }, 30s));
  // The daemon's refusal comes in after the request: a recording failure,
  // which names the bundle folder and closes the panel.
  std::vector<std::filesystem::path> bundles(std::filesystem::directory_iterator(f.movies), {});
  ASSERT_EQ(bundles.size(), 1u);
  EXPECT_EQ(server.shown.front().summary, QString("Recording failed"));
  EXPECT_EQ(server.shown.front().body,
            QString::fromStdString("No microphone found. Partial recording files may be available at " +
                                   bundles.front().string() + "."));
  EXPECT_EQ(current_phase(), Phase::idle);
  EXPECT_TRUE(f.microphone_setting()) << "the user's choice is left as it was";

  // The next panel has it on still; the user switches it off and records.
  ASSERT_TRUE(test::run_until([] { return RecordingControl::find_open() == nullptr; }));
  panel = f.open();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->microphone());
  QWidget* trigger = panel->findChild<QWidget*>("recording-microphone");
  ASSERT_NE(trigger, nullptr);
  QTest::mouseClick(trigger, Qt::LeftButton);
  ASSERT_TRUE(test::run_until([&] { return shown_row(panel, 0) != nullptr; }, 20s)) << "the menu did not open";
  QTest::mouseClick(shown_row(panel, 0), Qt::LeftButton);
  EXPECT_FALSE(panel->microphone());
  EXPECT_FALSE(f.microphone_setting());
  // Record is enabled once the new panel has settled (as the user sees it).
  ASSERT_TRUE(test::run_until([&] { return panel->can_start(); }, 10s));
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return panel->recording() && current_phase() == Phase::recording; }, 30s))
      << "the start without the microphone records; phase " << int(current_phase()) << ", toasts:" << toasts(server);
  const auto bundle = *panel->bundle_path();
  panel->stop_recording(false);
  ASSERT_TRUE(test::run_until([&] { return std::filesystem::exists(bundle / "state.json"); }, 30s));
  EXPECT_TRUE(std::filesystem::exists(bundle / "recording.mov"));
  EXPECT_FALSE(std::filesystem::exists(bundle / "mic.m4a"));
  EXPECT_EQ(server.shown.size(), 1u);
}

}  // namespace
}  // namespace marvokel::recording::microphone_choice_test
