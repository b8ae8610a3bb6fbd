#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/SettingsHandle.h"
#include "app/daemon/DaemonClient.h"
#include "app/intents/DesktopIconHider.h"
#include "app/system/single_instance/CommandQueue.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::app {

// The daemon client of this app: its quit preparation shows the desktop
// icons the app hid (for good) and writes the settings changed since the last
// save before the daemon is told to quit.
std::shared_ptr<daemon::DaemonClient> create_daemon_client(const std::shared_ptr<config::SettingsHandle>& settings,
                                                           std::shared_ptr<intents::DesktopIconHider> desktop_icons,
                                                           std::filesystem::path daemon_path,
                                                           daemon::DaemonClientTimings timings = {});

// The actions of the shell for this build (windows that do not exist yet
// answer with a log line).
void install_shell_actions(state::AppContext& context);

// Runs once the UI application is up, on the main thread: the launch
// sequence, from loading the settings to acting on the command line. The
// daemon starts in the background: the launch (tray icon, shortcuts) never
// waits for it, while the command line (other than a file to open), the
// later launches' `commands` and the shell events are carried out once its
// start has ended. `arguments` start with the program path. Answers an
// exit status when the process must end now (1: the settings could not be
// loaded).

std::optional<int> on_launch(state::AppContext& context, const std::vector<std::string>& arguments,
                             single_instance::CommandReceiver commands);

// Brings the app's visible windows to the front (the anchor window aside).
void activate_application(state::AppContext& context);

}  // namespace marvokel::app
