#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/util/Resources.h"

namespace marvokel::daemon {

inline constexpr std::string_view kDaemonPathVariable = "MARVOKEL_DAEMON_PATH";
inline constexpr std::string_view kDaemonFileName = "marvokel-daemon";

// The daemon to start, first match wins: `override_path` (the environment
// variable) when that path exists; marvokel-daemon beside the executable;
// the resource lookup of "daemon/marvokel-daemon". With none found: in
// development builds the checkout's src/main/daemon/marvokel-daemon, else
// the (missing) file beside the executable, so the start fails with a clear
// error. Never a path relative to the working directory.
std::filesystem::path resolve_daemon_path(const resources::LookupContext& context,
                                          std::optional<std::string_view> override_path);

// For this process and its environment.
std::filesystem::path resolve_daemon_path();

}  // namespace marvokel::daemon
