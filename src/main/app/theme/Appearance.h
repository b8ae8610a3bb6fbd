#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace marvokel::theme {

// Appearance bytes: a mode from the settings (0 follows the system) and the
// resolved appearance the theme is installed with (1 or 2).
inline constexpr std::uint8_t kFollowSystem = 0;
inline constexpr std::uint8_t kLight = 1;
inline constexpr std::uint8_t kDark = 2;

// The settings text appearance.mode as a mode byte: exactly "light" or
// "dark", anything else follows the system.
std::uint8_t parse_mode(std::string_view mode);

// The resolved appearance of a desktop color-scheme value: dark only for
// "prefer dark"; light for every other value and for none.
std::uint8_t appearance_of_color_scheme(std::optional<std::uint32_t> scheme);

// A light or dark mode byte unchanged; for 0 the desktop's current
// preference, read anew on every call (light when the desktop says nothing).
std::uint8_t system_is_dark(std::uint8_t mode);

}  // namespace marvokel::theme
