// The registry of single-instance windows, on the offscreen Qt platform.
#include "app/windows/registry/WindowRegistry.h"

#include <memory>

#include <QWidget>

#include <gtest/gtest.h>

#include "support/QtApp.h"

namespace marvokel::registry {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { test::qt_app(); }
  WindowRegistry registry_;
};

// Stands in for the recording-control panel.
class FakePanel : public QWidget, public RecordingControlView {
 public:
  bool suppressed = false;
  int refreshes = 0;
  bool refresh_suppressed() const override { return suppressed; }
  void refresh() override { ++refreshes; }
};

TEST_F(RegistryTest, OpenOrFocusBringsTheRegisteredWindowBack) {
  auto settings = std::make_unique<QWidget>();
  EXPECT_FALSE(registry_.focus_window(WindowKind::Settings)) << "nothing registered: the opener opens one";
  registry_.register_window(WindowKind::Settings, settings.get());

  settings->showMinimized();
  EXPECT_TRUE(registry_.focus_window(WindowKind::Settings));
  EXPECT_TRUE(settings->isVisible());
  EXPECT_FALSE(settings->isMinimized());

  settings->hide();
  EXPECT_TRUE(registry_.focus_window(WindowKind::Settings));
  EXPECT_TRUE(settings->isVisible());

  EXPECT_TRUE(registry_.is_open(WindowKind::Settings));
  EXPECT_FALSE(registry_.is_open(WindowKind::History)) << "kinds are kept apart";
}

TEST_F(RegistryTest, AWindowDestroyedWithoutUnregisteringIsForgotten) {
  auto history = std::make_unique<QWidget>();
  registry_.register_window(WindowKind::History, history.get());
  history.reset();
  EXPECT_FALSE(registry_.is_open(WindowKind::History));
  EXPECT_FALSE(registry_.window_handle(WindowKind::History));
  EXPECT_FALSE(registry_.focus_window(WindowKind::History));
  EXPECT_FALSE(registry_.remove_window(WindowKind::History)) << "the stale entry was dropped by the lookup";
}

TEST_F(RegistryTest, RegisteringAgainReplacesTheEntry) {
  auto first = std::make_unique<QWidget>();
  auto second = std::make_unique<QWidget>();
  registry_.register_window(WindowKind::Onboarding, first.get());
  registry_.register_window(WindowKind::Onboarding, second.get());
  auto handle = registry_.window_handle(WindowKind::Onboarding);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->window(), second.get());
}

TEST_F(RegistryTest, RemoveLeavesTheWindowAndCloseClosesIt) {
  auto editor = std::make_unique<QWidget>();
  editor->show();
  registry_.register_window(WindowKind::VideoEditor, editor.get());
  auto removed = registry_.remove_window(WindowKind::VideoEditor);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->window(), editor.get());
  EXPECT_TRUE(editor->isVisible());
  EXPECT_FALSE(registry_.is_open(WindowKind::VideoEditor));

  registry_.register_window(WindowKind::VideoEditor, editor.get());
  registry_.close_window(WindowKind::VideoEditor);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_FALSE(registry_.is_open(WindowKind::VideoEditor));

  // Closing a kind whose window is already gone only drops the entry.
  auto gone = std::make_unique<QWidget>();
  registry_.register_window(WindowKind::TrayMenu, gone.get());
  gone.reset();
  registry_.close_window(WindowKind::TrayMenu);
  EXPECT_FALSE(registry_.remove_window(WindowKind::TrayMenu));
}

TEST_F(RegistryTest, HandlesTellTheViewType) {
  FakePanel panel;
  registry_.register_window(WindowKind::RecordingControl, &panel);
  auto handle = registry_.window_handle(WindowKind::RecordingControl);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->view<RecordingControlView>(), &panel);
  EXPECT_EQ(handle->view<FakePanel>(), &panel);

  QWidget plain;
  registry_.register_window(WindowKind::CapturePreview, &plain);
  EXPECT_EQ(registry_.window_handle(WindowKind::CapturePreview)->view<FakePanel>(), nullptr);
}

TEST_F(RegistryTest, RefreshRecordingControlUnlessHeldBack) {
  EXPECT_FALSE(registry_.refresh_recording_control()) << "no panel";

  QWidget not_a_panel;
  registry_.register_window(WindowKind::RecordingControl, &not_a_panel);
  EXPECT_FALSE(registry_.refresh_recording_control());

  FakePanel panel;
  registry_.register_window(WindowKind::RecordingControl, &panel);
  panel.suppressed = true;
  EXPECT_FALSE(registry_.refresh_recording_control());
  EXPECT_EQ(panel.refreshes, 0);
  panel.suppressed = false;
  EXPECT_TRUE(registry_.refresh_recording_control());
  EXPECT_EQ(panel.refreshes, 1);
}

TEST_F(RegistryTest, TheApplicationRegistryIsOneForAll) {
  auto tray = std::make_unique<QWidget>();
  register_window(WindowKind::TrayMenu, tray.get());
  EXPECT_TRUE(registry().is_open(WindowKind::TrayMenu));
  EXPECT_TRUE(is_open(WindowKind::TrayMenu));
  close_window(WindowKind::TrayMenu);
  EXPECT_FALSE(is_open(WindowKind::TrayMenu));
}

TEST(WindowKindTest, ValuesAreFixed) {
  const std::pair<WindowKind, int> cases[] = {
      {WindowKind::Settings, 0},        {WindowKind::History, 1},        {WindowKind::VideoEditor, 2},
      {WindowKind::Onboarding, 3},      {WindowKind::RecordingControl, 4}, {WindowKind::CapturePreview, 5},
      {WindowKind::TrayMenu, 6},
  };
  for (const auto& [kind, value] : cases) EXPECT_EQ(static_cast<int>(kind), value);
  static_assert(sizeof(WindowKind) == 1);
}

}  // namespace
}  // namespace marvokel::registry
