#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/config/SettingsConfig.h"
#include "app/intents/SettingsPage.h"
#include "app/system/PlatformCapability.h"
#include "app/util/Rounding.h"

// The one table of every setting the settings window edits: its pages and
// its search are drawn from it, and its change handlers call its setters.
// Setters change only the record they are given; the caller saves and
// applies. UI thread.
namespace marvokel::settings {

using settings_page::SettingsPage;
using platform::PlatformCapability;
using config::SettingsConfig;

using SettingsPredicate = bool (*)(const SettingsConfig&);

struct SettingChoice {
  std::string_view value;
  std::string_view label;
};

struct ToggleControl {
  std::function<bool(const SettingsConfig&)> get;
  std::function<void(SettingsConfig&, bool)> set;
  SettingsPredicate disabled_when = nullptr;
  // Turning it on needs the accessibility permission.
  bool needs_accessibility = false;
};

struct SelectControl {
  std::optional<std::vector<SettingChoice>> choices;  // none: the theme presets
  std::function<std::string(const SettingsConfig&)> get;
  std::function<void(SettingsConfig&, const std::string&)> set;
};

struct NumberControl {
  double minimum = 0;
  double maximum = 0;
  double step = 0;
  std::function<double(const SettingsConfig&)> get;
  std::function<void(SettingsConfig&, double)> set;
};

struct TextControl {
  bool masked = false;
  std::optional<std::string_view> help;
  std::optional<std::string_view> placeholder;
  std::function<std::string(const SettingsConfig&)> get;
  std::function<void(SettingsConfig&, const std::string&)> set;
};

struct ShortcutControl {
  bool single_key = false;
  std::function<std::string(const SettingsConfig&)> get;
  std::function<void(SettingsConfig&, const std::string&)> set;
};

enum class FolderKind : std::uint8_t { Screenshots, Recordings };
struct FolderControl {
  FolderKind folder = FolderKind::Screenshots;
};
struct NamingPatternControl {};
struct TestConnectionControl {};
struct RestHeadersControl {};
struct MicrophonePickerControl {};
struct CameraPickerControl {};

using SettingControl =
    std::variant<ToggleControl, SelectControl, NumberControl, TextControl, ShortcutControl, FolderControl,
                 NamingPatternControl, TestConnectionControl, RestHeadersControl, MicrophonePickerControl,
                 CameraPickerControl>;

struct SettingDescriptor {
  std::string_view key;
  std::string_view group;
  std::string_view title;
  std::string_view description;
  std::string_view keywords;
  SettingsPredicate visible_when = nullptr;
  SettingControl control;
  std::optional<PlatformCapability> capability;
  SettingsPage page = SettingsPage::General;
};

using CapabilityCheck = std::function<bool(PlatformCapability)>;

// Every entry in table order, less those the platform cannot offer (an
// entry's own capability, and the Recording and Devices pages without
// screen recording). A new list at every call.
std::vector<SettingDescriptor> build_catalogue();
std::vector<SettingDescriptor> build_catalogue(const CapabilityCheck& supports);

// The first entry with exactly this key, or null.
const SettingDescriptor* find_entry(const std::vector<SettingDescriptor>& catalogue, std::string_view key);

// The capability is provided and the entry's predicate, if any, holds.
bool entry_visible(const SettingDescriptor& entry, const SettingsConfig& settings);
bool entry_visible(const SettingDescriptor& entry, const SettingsConfig& settings, const CapabilityCheck& supports);

// Every white-space separated word of `query` (case ignored) occurs in the
// entry's title, description, group and keywords.
bool entry_matches(const SettingDescriptor& entry, std::string_view query);

// The pages in order; Recording and Devices only with screen recording.
std::vector<SettingsPage> visible_pages();
std::vector<SettingsPage> visible_pages(const CapabilityCheck& supports);

struct PageInfo {
  std::string_view id;
  std::string_view title;
  std::string_view icon;
};
PageInfo page_info(SettingsPage page);

// The cloud provider lacks a field an upload needs ("rest": the URL, and a
// response URL path unless the body is the URL; anything else: the four S3
// fields). Texts of blanks count as filled.
bool provider_incomplete(const SettingsConfig& settings);

}  // namespace marvokel::settings
