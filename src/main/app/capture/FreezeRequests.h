#pragma once

#include <memory>
#include <optional>
#include <string>

namespace marvokel::daemon {
class DaemonClient;
}
namespace marvokel::state {
struct AppContext;
}

// The three freeze-screen requests. Each blocks on the daemon: background
// jobs only.
namespace marvokel::capture {

inline constexpr const char* kScreenFreezingUnavailable = "Screen freezing is unavailable";

// Starts the daemon when needed, asks it to freeze every display; the error
// text, or none once the answer holds "frozen": true.
std::optional<std::string> freeze_request(daemon::DaemonClient& client);
// True without a request when no daemon runs (nothing can be frozen); a
// failed release is logged ("[freeze] failed to release the frozen displays: {}").
bool release_frozen_screen(daemon::DaemonClient& client);
// Asks a running daemon to get its freeze ready; failures only logged.
void prewarm_freeze(daemon::DaemonClient& client);
// At start-up, once the daemon runs: the prewarm on the background pool when
// screenshot.freezeScreen is on, quitting has not begun and no capture has
// asked for a freeze yet. UI thread.
void prewarm_freeze_on_launch(state::AppContext& context);

}  // namespace marvokel::capture
