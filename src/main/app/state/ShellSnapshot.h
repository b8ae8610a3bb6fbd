#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/config/SettingsConfig.h"
#include "app/state/UpdateState.h"

namespace marvokel::state {

inline constexpr std::size_t kSnapshotAcceleratorCount = 37;

// What the tray icon and tray menu are drawn from.
struct ShellSnapshot {
  // In the order of the shortcut settings: screenshot area, window, screen;
  // capture text, QR code, timer capture, scroll capture; recording area,
  // screen, window; history, all-in-one, open in editor, clipboard in editor;
  // the 12 editor tool keys; the editor's upload key; the 10 video-editor
  // sidebar keys.
  std::array<std::string, kSnapshotAcceleratorCount> accelerators;
  std::optional<std::string> update_version;
  bool desktop_icons_hidden = false;
  bool recording = false;
  bool dark = false;
  // general.hideMenuBarIcon: a tray update does not bring back an icon the user hid.
  bool tray_icon_hidden = false;
  bool operator==(const ShellSnapshot&) const = default;
};

// What the snapshot reads besides the settings.
struct SnapshotInputs {
  std::optional<update::TraySummary> update;
  bool desktop_icons_hidden = false;
  bool recording = false;
};

std::array<std::string, kSnapshotAcceleratorCount> snapshot_accelerators(const config::ShortcutsConfig& shortcuts);

// Dark is decided from appearance.mode, asking the desktop when the mode
// follows the system.
ShellSnapshot build_snapshot(const config::SettingsConfig& settings, const SnapshotInputs& inputs);

}  // namespace marvokel::state
