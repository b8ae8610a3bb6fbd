#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marvokel::daemon::backends {

// Whether a session whose XDG_CURRENT_DESKTOP is `currentDesktop` is GNOME's
// (one of its colon-separated names is "GNOME", as in "ubuntu:GNOME"). Pure.
bool isGnomeSession(std::string_view currentDesktop);

// The picture file the desktop's settings name (GNOME's
// org.gnome.desktop.background: "picture-uri", or "picture-uri-dark" under a
// dark colour scheme), as a local path. Only in a GNOME session: elsewhere
// those settings may be installed but the desktop shows another picture.
// Nothing when the schema is not installed, no picture is shown
// ("picture-options" "none"), or the URI is not a local file. Main thread.
std::optional<std::string> desktopPictureSettingPath();

}  // namespace marvokel::daemon::backends
