// The recording bar's microphone against the built daemon on the test
// desktop, whose sound server has one null output and so one source, that
// output's monitor: as on a desktop without a microphone. The menu offers
// none and its switch stays off; settings with the microphone on (from an
// earlier machine) make one start fail with a way on, and the next records.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/config/SettingsStore.h"
#include "app/recording/DesktopPanel.h"
#include "app/recording/RecorderPhase.h"
#include "app/recording/RecordingControl.h"
#include "app/ui/menu/MenuState.h"
#include "app/ui/menu/MenuView.h"
#include "support/FakeDBusServices.h"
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

TEST(MicrophoneChoice, WithOnlyAMonitorTheMenuOffersNoMicrophoneAndTheSwitchStaysOff) {
  MicrophonePanel f(false);
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  QWidget* trigger = panel->findChild<QWidget*>("recording-microphone");
  ASSERT_NE(trigger, nullptr);
  QTest::mouseClick(trigger, Qt::LeftButton);
  // The menu shows at once and is rebuilt when the daemon's list arrives.
  ASSERT_TRUE(test::run_until([&] {
    const auto rows = shown_rows(panel);
    return std::ranges::find(rows, "No microphone found") != rows.end();
  }, 20s)) << fmt_rows(shown_rows(panel));
  save_artifact(panel, "recording-microphone-menu-without-microphone");
  EXPECT_EQ(shown_rows(panel), (std::vector<std::string>{"Microphone", "No microphone found"}))
      << "no \"System Default\", no monitor";

  // The switch row does not turn the microphone on.
  QWidget* switch_row = panel->menu_state()->view()->row("item-0");
  ASSERT_NE(switch_row, nullptr);
  EXPECT_FALSE(switch_row->isEnabled());
  QTest::mouseClick(switch_row, Qt::LeftButton);
  EXPECT_FALSE(panel->microphone());
  EXPECT_FALSE(f.microphone_setting());
}

TEST(MicrophoneChoice, AMicrophoneOnFromAnotherMachineFailsOnceSayingHowToGoOn) {
  test::FakeNotificationServer server;
  ASSERT_TRUE(server.registered()) << "needs the test desktop's session bus";
  MicrophonePanel f(true);
  auto* panel = f.open();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->microphone());
  ASSERT_TRUE(test::run_until([&] { return panel->can_start(); }, 10s));
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return !server.shown.empty(); }, 30s));
  EXPECT_EQ(server.shown.front().summary, QString("Recording failed"));
  std::vector<std::filesystem::path> bundles(std::filesystem::directory_iterator(f.movies), {});
  ASSERT_EQ(bundles.size(), 1u);
  EXPECT_EQ(server.shown.front().body,
            QString::fromStdString("No microphone found. The microphone is now off: start again to record without it. "
                                   "Partial recording files may be available at " + bundles.front().string() + "."));
  EXPECT_EQ(current_phase(), Phase::idle);
  // Off for the next recording, in the settings too.
  EXPECT_FALSE(f.microphone_setting());

  // The next recording goes without it.
  ASSERT_TRUE(test::run_until([] { return RecordingControl::find_open() == nullptr; }));
  panel = f.open();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->microphone());
  // Record is enabled once the new panel has settled (as the user sees it).
  ASSERT_TRUE(test::run_until([&] { return panel->can_start(); }, 10s));
  panel->start_countdown();
  ASSERT_TRUE(test::run_until([&] { return panel->recording() && current_phase() == Phase::recording; }, 30s))
      << "the second start records; phase " << int(current_phase()) << ", toasts:" << toasts(server);
  const auto bundle = *panel->bundle_path();
  panel->stop_recording(false);
  ASSERT_TRUE(test::run_until([&] { return std::filesystem::exists(bundle / "state.json"); }, 30s));
  EXPECT_TRUE(std::filesystem::exists(bundle / "recording.mov"));
  EXPECT_FALSE(std::filesystem::exists(bundle / "mic.m4a"));
  EXPECT_EQ(server.shown.size(), 1u);
}

}  // namespace
}  // namespace marvokel::recording::microphone_choice_test
