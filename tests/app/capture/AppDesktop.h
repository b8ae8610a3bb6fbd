#pragma once

// Driving the built marvokel-app on the test desktop as a user would: a
// private home, intents handed over by a second launch, the mouse moved
// with xdotool.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/AppProgram.h"
#include "common/json/Json.h"
#include "platform/Geometry.h"
#include "support/PrivateDisplay.h"
#include "support/TestDesktop.h"

namespace marvokel::test {

namespace fs = std::filesystem;

inline constexpr const char* kOverlayTitle = "Marvokel capture overlay";

// Runs xdotool with `arguments`; its output.
inline std::string xdotool(std::vector<std::string> arguments) {
  const auto result = runXdotool(std::move(arguments));
  EXPECT_EQ(result.code, 0) << result.errors;
  return result.output;
}

// The viewable overlay windows that cover a whole display.
inline std::vector<std::string> visible_overlays() {
  const auto result = runXdotool({"search", "--onlyvisible", "--name", std::string("^") + kOverlayTitle + "$"});
  std::vector<std::string> ids;
  std::istringstream lines(result.output);
  for (std::string id; std::getline(lines, id);) {
    const auto geometry = runProgram({"xdotool", "getwindowgeometry", id}).output;
    if (geometry.find("Geometry: 1x1") == std::string::npos) ids.push_back(id);
  }
  return ids;
}

inline std::set<fs::path> files_in(const fs::path& folder) {
  std::set<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".png" && !entry.path().filename().string().starts_with("."))
      files.insert(entry.path());
  return files;
}

// `config_json` (none: the defaults) for an app past its first run, unless
// it says otherwise: a first run's welcome window opens centred whenever the
// launch gets to it, also above a window a test showed meanwhile.
inline std::string after_first_run(const std::string& config_json) {
  json::Json settings = config_json.empty() ? json::Json::object() : json::Json::parse(config_json);
  if (!settings.contains("onboarding")) settings["onboarding"] = {{"completed", true}};
  return settings.dump();
}

// The running app with private folders and the settings given, past its first run.
class RunningApp {
 public:
  explicit RunningApp(const std::string& config_json = {}) : folders_(std::make_shared<AppFolders>()) {
    fs::create_directories(folders_->config);
    std::ofstream(folders_->config / "config.json") << after_first_run(config_json);
    launch();
  }
  // The app started again on an earlier run's folders (its settings, history
  // and recordings), once that run has ended.
  explicit RunningApp(std::shared_ptr<AppFolders> earlier_folders) : folders_(std::move(earlier_folders)) { launch(); }
  std::shared_ptr<AppFolders> folders() const { return folders_; }

  fs::path pictures() const { return folders_->home / "Pictures" / "Marvokel"; }
  fs::path config() const { return folders_->config; }
  fs::path home() const { return folders_->home; }
  Program& app() { return *app_; }

  // A second launch hands the intent over.
  ::testing::AssertionResult hand_over(const std::string& intent) { return hand_over_arguments({"--intent", intent}); }
  // A second launch with these arguments (paths to open, an intent).
  ::testing::AssertionResult hand_over_arguments(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), app_program());
    Program second(std::move(arguments), environment());
    if (!second.wait_exit()) return ::testing::AssertionFailure() << "the second launch did not end";
    return ::testing::AssertionSuccess();
  }

  // The intent handed over; then the overlay comes up over the frozen screen.
  ::testing::AssertionResult open_overlay(const std::string& intent) {
    if (auto handed = hand_over(intent); !handed) return handed;
    if (!wait_until([] { return !visible_overlays().empty(); }))
      return ::testing::AssertionFailure() << "no overlay for " << intent << ":\n" << app_->stop();
    return ::testing::AssertionSuccess();
  }

  // Drags a selection from one corner of `area` to the other.
  static void drag(const platform::Rect& area) {
    const auto x = [](int v) { return std::to_string(v); };
    xdotool({"mousemove", "--sync", x(area.x), x(area.y), "mousedown", "1", "mousemove", "--sync", x(area.x + 20),
             x(area.y + 20), "mousemove", "--sync", x(area.x + area.width), x(area.y + area.height), "mouseup", "1"});
  }

 private:
  void launch() {
    fs::remove(folders_->autostart);
    app_.emplace(std::vector<std::string>{app_program()}, environment());
    // Intents are taken from the start of the launch on; wait until it got that far.
    if (!wait_until([&] { return fs::exists(folders_->autostart); })) throw std::runtime_error(app_->stop());
  }
  std::vector<std::string> environment() const { return environment_with(folders_->environment(std::nullopt)); }

  std::shared_ptr<AppFolders> folders_;  // shared with a later run on the same folders
  std::optional<Program> app_;
};

}  // namespace marvokel::test
