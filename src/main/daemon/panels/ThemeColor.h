#pragma once

#include <optional>
#include <string_view>

#include <QColor>

namespace marvokel::daemon {

// A colour the app sends: six hexadecimal digits, any number of "#" around
// them, either case. Anything else (three digits, an alpha pair, other
// characters, no string) gives nothing. Pure; any thread.
std::optional<QColor> themeColor(std::optional<std::string_view> text);

// How messages describe the form themeColor reads.
inline constexpr std::string_view kThemeColorForm = "a colour of six hexadecimal digits after \"#\"";

}  // namespace marvokel::daemon
