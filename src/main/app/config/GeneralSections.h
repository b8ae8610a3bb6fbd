#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/config/Defaults.h"
#include "common/json/JsonFwd.h"

// The nine general sections of the settings record. A default-constructed
// section is the section default; for these sections a missing key takes the
// same value as a missing section.
namespace marvokel::config {

struct Appearance {
  std::string mode = "dark";
  std::string theme = "default";
  bool operator==(const Appearance&) const = default;
};

struct GeneralConfig {
  bool start_on_login = true;
  bool play_sound_on_screenshot = false;
  bool hide_menu_bar_icon = false;
  bool show_deletion_notifications = true;
  bool operator==(const GeneralConfig&) const = default;
};

struct ScreenshotConfig {
  bool close_on_copy = false;
  bool close_on_save = false;
  bool capture_to_clipboard = false;
  bool auto_copy_to_clipboard = true;
  bool show_preview = true;
  bool hide_desktop_icons = false;
  bool freeze_screen = true;
  std::string format = "png";
  std::string multi_image_attach_edge = "right";
  bool operator==(const ScreenshotConfig&) const = default;
};

struct HistoryConfig {
  bool enabled = true;
  double max_items = 50;
  std::string filter = "all";
  std::string sort_order = "newest";
  std::string layout = "grid";
  bool operator==(const HistoryConfig&) const = default;
};

struct OnboardingConfig {
  bool completed = false;
  bool skipped = false;
  bool operator==(const OnboardingConfig&) const = default;
};

struct StorageConfig {
  std::string screenshots_path;
  std::string recordings_path;
  std::string naming_pattern = std::string(kDefaultNamingPattern);
  bool operator==(const StorageConfig&) const = default;
};

struct SaveLocationsConfig {
  std::string screenshot;
  std::string video;
  bool operator==(const SaveLocationsConfig&) const = default;
};

struct PreviewConfig {
  std::optional<std::int64_t> display_id;
  std::string corner = "bottom-right";
  bool auto_dismiss = true;
  double auto_dismiss_seconds = 10;
  bool operator==(const PreviewConfig&) const = default;
};

struct ScrollCaptureConfig {
  std::string auto_scroll_speed = default_medium();
  double max_height = 20000;
  bool operator==(const ScrollCaptureConfig&) const = default;
};

// Readers throw fields::ReadError; writers give every key in file order.
Appearance read_appearance(const json::Json& value);
GeneralConfig read_general(const json::Json& value);
ScreenshotConfig read_screenshot(const json::Json& value);
HistoryConfig read_history(const json::Json& value);
OnboardingConfig read_onboarding(const json::Json& value);
StorageConfig read_storage(const json::Json& value);
SaveLocationsConfig read_save_locations(const json::Json& value);
PreviewConfig read_preview(const json::Json& value);
ScrollCaptureConfig read_scroll_capture(const json::Json& value);

json::Json write_appearance(const Appearance& section);
json::Json write_general(const GeneralConfig& section);
json::Json write_screenshot(const ScreenshotConfig& section);
json::Json write_history(const HistoryConfig& section);
json::Json write_onboarding(const OnboardingConfig& section);
json::Json write_storage(const StorageConfig& section);
json::Json write_save_locations(const SaveLocationsConfig& section);
json::Json write_preview(const PreviewConfig& section);
json::Json write_scroll_capture(const ScrollCaptureConfig& section);

}  // namespace marvokel::config
