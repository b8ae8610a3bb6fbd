#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Handing work to the desktop: programs started without waiting for them,
// and the file manager's ShowItems call.
namespace marvokel::native::desktop_launcher {

inline constexpr std::string_view kOpener = "xdg-open";

// Starts `program` (searched on PATH) with `arguments` and lets it run on its
// own: it is neither waited for nor killed with the app.
std::expected<void, std::string> start_detached(std::string_view program,
                                                std::span<const std::string> arguments);

// True when `program` is found on PATH.
bool on_path(std::string_view program);

// Asks the file manager (org.freedesktop.FileManager1 on the session bus) to
// show `item` selected in its folder. Returns at once; `on_failure` runs on
// this thread when there is no bus, no file manager or the call fails. Needs
// the Qt application object.
void show_item(const std::filesystem::path& item, std::function<void()> on_failure);

}  // namespace marvokel::native::desktop_launcher
