#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/config/CloudConfig.h"
#include "app/config/EditorPreferences.h"
#include "app/config/GeneralSections.h"
#include "app/config/RecordingSettings.h"
#include "app/config/ShortcutsConfig.h"
#include "app/config/WallpaperConfig.h"
#include "app/config/cloud_secrets/CredentialCache.h"
#include "app/config/cloud_secrets/MasterKeySource.h"

namespace marvokel::config {

class SettingsHandle;
struct WriterOptions;

// Every user setting of the app, one member per section of config.json in
// the order the sections are written. Default construction gives every
// section its default.
struct SettingsConfig {
  Appearance appearance;
  GeneralConfig general;
  ScreenshotConfig screenshot;
  ShortcutsConfig shortcuts;
  EditorPreferences editor;
  WallpaperConfig wallpaper;
  HistoryConfig history;
  OnboardingConfig onboarding;
  CloudConfig cloud;
  RecordingSettings recording;
  StorageConfig storage;
  SaveLocationsConfig save_locations;
  PreviewConfig preview;
  AllInOneConfig all_in_one;
  ScrollCaptureConfig scroll_capture;

  bool operator==(const SettingsConfig&) const = default;

  static SettingsConfig defaults() { return {}; }

  // The pretty-printed JSON form, every section and key in their fixed order.
  // A number that is not finite is written as null.
  static std::string serialize(const SettingsConfig& record);

  // False when some number is NaN or infinite: its null would make the file
  // unreadable as a whole, so such a record is never saved.
  static bool all_finite(const SettingsConfig& record);

  // Reads one JSON document; any wrong type, duplicate key or trailing text
  // rejects the whole document. Missing keys and sections take defaults,
  // unknown ones are skipped.
  static std::expected<SettingsConfig, std::string> deserialize(std::string_view bytes);

  // Loads config.json from the config directory and starts the writer
  // thread. The error text is for "[settings] failed to load config: {}".
  static std::expected<SettingsHandle, std::string> load();
  static std::expected<SettingsHandle, std::string> load(const WriterOptions& options);

  // Writes one record to `config_path` with its credentials protected, and
  // returns the credential cache that matches what was written, or nothing
  // when the file could not be written (logged).
  static std::optional<CredentialCache> save(const SettingsConfig& record, const CredentialCache& credentials,
                                             const MasterKeySource& master_key,
                                             const std::filesystem::path& config_path);
};

}  // namespace marvokel::config
