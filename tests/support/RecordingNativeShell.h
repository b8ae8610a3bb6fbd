#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/state/NativeShellPort.h"

namespace marvokel::test {

// A native shell that records every command it gets, in order, as "tray",
// "tray-visible"/"tray-hidden", "shortcuts", "escape on"/"escape off" and
// "scroll keys on"/"scroll keys off", "shortcuts suspended"/"shortcuts resumed"; hot-key ids route through `routes`.
class RecordingNativeShell : public state::NativeShellPort {
 public:
  std::vector<std::string> calls;
  std::vector<state::ShellSnapshot> snapshots;  // per tray update
  std::vector<config::GlobalShortcut> last_bindings;
  std::map<std::uint32_t, intents::ShellEvent> routes;

  void update_tray(const state::ShellSnapshot& snapshot) override {
    calls.push_back("tray");
    snapshots.push_back(snapshot);
  }
  void set_tray_visible(bool visible) override { calls.push_back(visible ? "tray-visible" : "tray-hidden"); }
  void register_shortcuts(const std::vector<config::GlobalShortcut>& bindings) override {
    calls.push_back("shortcuts");
    last_bindings = bindings;
  }
  void set_prerecording_escape(bool on) override { calls.push_back(on ? "escape on" : "escape off"); }
  void set_scroll_capture_keys(bool on) override { calls.push_back(on ? "scroll keys on" : "scroll keys off"); }
  void suspend_shortcuts(bool on) override { calls.push_back(on ? "shortcuts suspended" : "shortcuts resumed"); }
  std::optional<intents::ShellEvent> route_hotkey(std::uint32_t id) override {
    const auto it = routes.find(id);
    if (it == routes.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace marvokel::test
