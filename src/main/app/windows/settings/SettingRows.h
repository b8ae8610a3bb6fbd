#pragma once

#include <string>
#include <string_view>

#include "app/theme/Palette.h"
#include "app/windows/settings/Catalogue.h"

class QWidget;

// One catalogue entry drawn as a row of the settings window, by the kind of
// its control; every control hands its change to the window's handlers.
namespace marvokel::settings {

class SettingsWindow;

// What a shortcut row's button reads: "Press key..."/"Press keys..." while
// recorded, the key (upper-cased) or the accelerator's label when set,
// "Press a key"/"Record shortcut" when not.
std::string shortcut_button_label(std::string_view value, bool single_key, bool recording);

class RowBuilder {
 public:
  explicit RowBuilder(SettingsWindow& window);

  // The row of `entry`; `on_shortcuts_page` only for rows of that page itself.
  QWidget* row(const SettingDescriptor& entry, bool on_shortcuts_page);

 private:
  QWidget* common_row(const SettingDescriptor& entry, bool on_shortcuts_page, QWidget* control);
  QWidget* toggle(const SettingDescriptor& entry, const ToggleControl& control);
  QWidget* select(const SettingDescriptor& entry, const SelectControl& control);
  QWidget* number(const SettingDescriptor& entry, const NumberControl& control);
  QWidget* text(const SettingDescriptor& entry, const TextControl& control);
  QWidget* shortcut(const SettingDescriptor& entry, const ShortcutControl& control, bool on_shortcuts_page);
  QWidget* folder(const SettingDescriptor& entry, FolderKind folder);
  QWidget* naming_pattern();
  QWidget* test_connection(const SettingDescriptor& entry);
  QWidget* rest_headers(const SettingDescriptor& entry);
  QWidget* microphone(const SettingDescriptor& entry);
  QWidget* camera(const SettingDescriptor& entry);
  QWidget* entry_heading(const SettingDescriptor& entry);

  SettingsWindow& window_;
  theme::Palette palette_;
};

}  // namespace marvokel::settings
