#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The pages of the settings window that "open-settings" can name.
namespace marvokel::settings_page {

enum class SettingsPage : std::uint8_t {
  General = 0,
  Appearance = 1,
  Screenshot = 2,
  Recording = 3,
  Devices = 4,
  Storage = 5,
  Shortcuts = 6,
  Cloud = 7,
  About = 8,
};

inline constexpr std::array<std::string_view, 9> kPageIds = {
    "general", "appearance", "screenshot", "recording", "devices", "storage", "shortcuts", "cloud", "about"};

// All nine, in page order.
std::array<SettingsPage, 9> available_pages();
std::string_view page_id(SettingsPage page);
// The first available page whose id equals `id` exactly; General otherwise.
SettingsPage page_for(std::optional<std::string_view> id);

}  // namespace marvokel::settings_page
