#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QObject;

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

// The same read without waiting for the answer: `done` runs later on
// `receiver`'s thread with what the blocking read would have returned, unless
// `receiver` is gone by then. A portal that is slow to start then costs the
// caller nothing.
void read_portal_color_scheme_async(QObject* receiver, std::function<void(std::optional<std::uint32_t>)> done,
                                    std::chrono::milliseconds timeout = kPortalReadTimeout);

}  // namespace marvokel::native
