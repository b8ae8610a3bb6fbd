#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The XDG autostart entry that starts the app when the user logs in.
namespace marvokel::native::xdg_autostart {

inline constexpr std::string_view kFileName = "marvokel-app.desktop";

// $XDG_CONFIG_HOME/autostart/marvokel-app.desktop, with ~/.config when
// XDG_CONFIG_HOME is unset or not absolute; none without a home folder (an
// absolute HOME).
std::optional<std::filesystem::path> entry_path();

// One Exec argument: always in double quotes, with the Desktop Entry quoting,
// string escapes and "%%" for a literal percent sign.
std::string exec_argument(std::string_view argument);

// The whole entry for starting `executable` (bytes that are not UTF-8 are
// replaced, as the file must be UTF-8).
std::string entry_content(std::string_view executable);

// True when the entry's [Desktop Entry] group says the desktop must not start
// it: "Hidden=true" or "X-GNOME-Autostart-enabled=false", which is how desktop
// settings switch a login item off while leaving the file in place.
bool switched_off(std::string_view content);

// Writes the entry, replacing any old one at once (never half written).
std::expected<void, std::string> write_entry(const std::filesystem::path& file,
                                             std::string_view content);


}  // namespace marvokel::native::xdg_autostart
