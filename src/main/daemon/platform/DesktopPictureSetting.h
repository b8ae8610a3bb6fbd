#pragma once

#include <optional>
#include <string>

namespace marvokel::daemon::backends {

// The picture file the desktop's settings name (GNOME's
// org.gnome.desktop.background: "picture-uri", or "picture-uri-dark" under a
// dark colour scheme), as a local path. Nothing when the schema is not
// installed, no picture is shown ("picture-options" "none"), or the URI is not
// a local file. Main thread.
std::optional<std::string> desktopPictureSettingPath();

}  // namespace marvokel::daemon::backends
