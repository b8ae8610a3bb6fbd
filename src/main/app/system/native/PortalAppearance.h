#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace marvokel::native {

// The portal object whose settings hold the colour scheme, read here and
// watched for changes by PortalAppearanceWatcher.
inline constexpr char kPortalSettingsPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kPortalSettingsInterface[] = "org.freedesktop.portal.Settings";

// Values of the desktop portal's org.freedesktop.appearance color-scheme.
inline constexpr std::uint32_t kColorSchemeNoPreference = 0;
inline constexpr std::uint32_t kColorSchemePreferDark = 1;
inline constexpr std::uint32_t kColorSchemePreferLight = 2;

// How long a theme resolution waits for the portal before taking "light".
inline constexpr std::chrono::milliseconds kPortalReadTimeout{1000};

// The desktop's color-scheme from the settings portal on the session bus;
// nothing when there is no bus, no portal, no such key or no answer in time.
std::optional<std::uint32_t> read_portal_color_scheme(std::chrono::milliseconds timeout = kPortalReadTimeout);

}  // namespace marvokel::native
