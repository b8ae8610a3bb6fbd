#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/state/AppContext.h"

namespace marvokel::test {

// Puts recorders in place of every shell action of `context`; each call is
// written down as one line ("intent capture-area", "settings cloud", ...).
struct RecordingActions {
  std::vector<std::string> calls;

  explicit RecordingActions(state::AppContext& context) {
    auto& a = context.actions;
    a.run_intent = [this](intents::IntentCode code, std::optional<intents::Anchor> anchor) {
      calls.push_back(fmt::format("intent {}{}", intents::intent_id(code), anchor ? " anchored" : ""));
    };
    a.open_video_editor = [this](const std::optional<std::filesystem::path>& path) {
      calls.push_back(path ? "video-editor " + path->string() : "video-editor");
    };
    a.open_settings = [this](settings_page::SettingsPage page) {
      calls.push_back(fmt::format("settings {}", settings_page::page_id(page)));
    };
    a.open_image_path = [this](const std::filesystem::path& path, bool activate) {
      calls.push_back("image " + path.string() + (activate ? " activate" : ""));
    };
    a.open_pin = [this](const std::filesystem::path& path) { calls.push_back("pin " + path.string()); };
    a.activate = [this] { calls.push_back("activate"); };
    a.set_prerecording_escape = [this](bool on) { calls.push_back(on ? "escape on" : "escape off"); };
    a.end_overlay_session = [this] { calls.push_back("end overlay session"); };
    a.terminate = [this] { calls.push_back("terminate"); };
  }
};

}  // namespace marvokel::test
