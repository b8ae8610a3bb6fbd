#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include <QWidget>

#include "app/intents/ShellActions.h"
#include "app/intents/ShellEventQueue.h"
#include "app/state/AppState.h"
#include "app/state/DockState.h"
#include "app/state/NativeShellPort.h"
#include "app/state/Permissions.h"
#include "app/state/UpdateState.h"
#include "app/theme/Theme.h"

namespace marvokel::state {

// Set by the first quit; a repeat is ignored.
struct QuitFlag {
  std::mutex mutex;
  bool quitting = false;  // guarded by mutex
};

// The application context: the process-wide objects the launch creates, used
// on the main thread (the parts other threads touch have their own locks).
// One per process, living as long as the UI application.
struct AppContext {
  theme::ThemeContext theme;
  std::optional<AppState> app_state;  // from the settings load on
  UpdateState update_state;
  std::unique_ptr<NativeShellPort> native_shell;  // none until the tray and shortcuts exist
  std::unique_ptr<Permissions> permissions = std::make_unique<DesktopPermissions>();
  intents::ShellEventQueue shell_events;
  intents::ShellActions actions;
  QuitFlag quit;
  bool tray_hide_prompt = false;  // set while the hide-menu-bar-icon prompt is open
  std::unique_ptr<DockState> dock;       // from the first window that wants it
  std::unique_ptr<QWidget> keep_alive;  // the anchor window, once open
};

// Copies of the daemon client, the settings handle and the shared record.
Handles handles(const AppContext& context);

}  // namespace marvokel::state
