// Commands of later launches, carried out by the running instance.
#include "app/main/InstanceCommands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/config/SettingsConfig.h"
#include "app/config/SettingsHandle.h"
#include "app/windows/history/HistoryWindow.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/config/SettingsStore.h"
#include "app/config/SettingsWriter.h"
#include "app/intents/RecordingActions.h"
#include "app/state/AppContext.h"
#include "support/LoggedErrors.h"
#include "support/QtApp.h"
#include "support/QtWait.h"
#include "support/RecordingNativeShell.h"
#include "support/ScopedEnv.h"
#include "support/StderrCapture.h"
#include "support/TempTree.h"

namespace marvokel::main {
namespace {

using single_instance::Activate;
using single_instance::InstanceCommand;
using single_instance::Intent;
using single_instance::OpenPaths;
using Calls = std::vector<std::string>;

// A running instance's context: settings from a private folder (the writer
// waits long, so nothing is saved behind the test's back), recorders for the
// shell actions and the native shell.
struct RunningInstance {
  test::TempTree tree;
  test::ScopedEnv config_dir{"MARVOKEL_CONFIG_DIR", tree.root().string()};
  state::AppContext context;
  test::RecordingActions actions{context};
  test::RecordingNativeShell* shell = nullptr;

  explicit RunningInstance(bool tray_icon_hidden) {
    test::qt_app();
    auto loaded =
        config::SettingsConfig::load(config::WriterOptions{.quiet_period = std::chrono::minutes(10), .save = {}});
    context.app_state = state::AppState{nullptr, std::make_shared<config::SettingsHandle>(std::move(*loaded))};
    store().update([&](config::SettingsConfig& s) { s.general.hide_menu_bar_icon = tray_icon_hidden; });
    auto native = std::make_unique<test::RecordingNativeShell>();
    shell = native.get();
    context.native_shell = std::move(native);
  }
  config::SettingsStore& store() { return *context.app_state->settings->store(); }
};

TEST(InstanceCommands, ActivateBringsAHiddenTrayIconBackElseShowsTheHistory) {
  {
    RunningInstance app(true);
    const auto changes = app.store().changes();
    test::StderrCapture capture;
    carry_out_instance_command(app.context, Activate{});
    EXPECT_FALSE(app.store().snapshot().general.hide_menu_bar_icon);
    EXPECT_EQ(app.store().changes(), changes + 1);
    EXPECT_EQ(app.shell->calls, (Calls{"tray", "shortcuts"}));
    ASSERT_FALSE(app.shell->snapshots.empty());
    EXPECT_FALSE(app.shell->snapshots.back().tray_icon_hidden);
    EXPECT_EQ(app.actions.calls, Calls{"activate"});
    EXPECT_EQ(capture.text(), "") << "no window opens";
  }
  {
    RunningInstance app(false);
    const auto changes = app.store().changes();
    test::StderrCapture capture;
    carry_out_instance_command(app.context, Activate{});
    EXPECT_EQ(app.store().changes(), changes);
    EXPECT_TRUE(app.shell->calls.empty());
    EXPECT_EQ(app.actions.calls, Calls{"activate"});
    EXPECT_EQ(capture.text().find("[intents]"), std::string::npos) << capture.text();
    auto history = registry::window_handle(registry::WindowKind::History);
    ASSERT_TRUE(history);
    auto* window = history->view<history_window::HistoryWindow>();
    ASSERT_NE(window, nullptr);
    window->close_window();
    EXPECT_FALSE(registry::is_open(registry::WindowKind::History));
  }
}

TEST(InstanceCommands, PathsOpenInOrderAndIntentsRunByName) {
  test::AllowLoggedErrors expected_errors;
  RunningInstance app(false);
  test::StderrCapture capture;
  carry_out_instance_command(app.context, OpenPaths{{"/r/a.mov", "/s/b.png"}});
  carry_out_instance_command(app.context, Intent{"capture-area", "dropped"});
  carry_out_instance_command(app.context, Intent{"open-settings", "cloud"});
  carry_out_instance_command(app.context, Intent{"Capture-Area", std::nullopt});
  EXPECT_EQ(app.actions.calls, (Calls{"video-editor /r/a.mov", "activate", "image /s/b.png activate",
                                      "intent capture-area", "settings cloud", "activate"}));
  EXPECT_EQ(capture.text(), "[cli] --intent needs a tray intent id\n");
}

TEST(InstanceCommands, TheTaskRunsQueuedCommandsAndEndsWithItsContext) {
  test::qt_app();
  auto [sender, receiver] = single_instance::make_command_queue();
  sender.push(Intent{"history", std::nullopt});  // early: waits for the task
  std::optional<RunningInstance> app(std::in_place, false);
  forward_instance_commands(std::move(receiver), app->context);
  ASSERT_TRUE(test::run_until([&] { return !app->actions.calls.empty(); }));
  EXPECT_EQ(app->actions.calls, (Calls{"intent history", "activate"}));

  // The handler works on the context: once that is gone, so is the task, and
  // a command arriving then is refused rather than run on a dead context.
  app.reset();
  EXPECT_FALSE(sender.push(Activate{}));
}

}  // namespace
}  // namespace marvokel::main
