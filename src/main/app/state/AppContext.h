#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/intents/DesktopIconHider.h"
#include "app/intents/RecordingCaptureSwitch.h"
#include "app/intents/ShellActions.h"
#include "app/intents/ShellEventQueue.h"
#include "app/state/AppState.h"
#include "app/state/BundlesInHand.h"
#include "app/state/DockState.h"
#include "app/state/NativeShellPort.h"
#include "app/state/OverlaySession.h"
#include "app/state/Permissions.h"
#include "app/state/UpdateState.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/theme/Theme.h"
#include "app/ui/keymap/Keymap.h"

namespace marvokel::capture {
class Coordinator;
}

namespace marvokel::state {

// The application context: the process-wide objects the launch creates, used
// on the main thread (the parts other threads touch have their own locks).
// One per process, living as long as the UI application.
struct AppContext {
  theme::ThemeContext theme;
  std::optional<AppState> app_state;  // from the settings load on
  // Shared with the background download job.
  std::shared_ptr<UpdateState> update_state = std::make_shared<UpdateState>();
  std::unique_ptr<NativeShellPort> native_shell;  // none until the launch brings the tray and shortcuts up
  std::unique_ptr<Permissions> permissions = std::make_unique<DesktopPermissions>();
  intents::ShellEventQueue shell_events;
  intents::ShellActions actions;
  bool tray_hide_prompt = false;  // set while the hide-menu-bar-icon prompt is open
  // Also holds the quitting flag: the first quit sets it, a repeat is ignored.
  std::shared_ptr<intents::DesktopIconHider> desktop_icons = std::make_shared<intents::DesktopIconHider>();
  bool file_picker_open = false;  // a panel opened by a file-picker intent is up
  intents::RecordingCaptureSwitch recording_switch;
  // Recordings being handed over; shared with the background jobs.
  std::shared_ptr<BundlesInHand> bundles_in_hand = std::make_shared<BundlesInHand>();
  capture::OverlaySession overlay_session;
  // The capture coordinator (reached through capture::coordinator_handle),
  // from the launch on.
  std::shared_ptr<capture::Coordinator> coordinator;
  // The overlay windows kept open while a scroll capture of their session
  // runs, by session number.
  std::map<std::uint64_t, std::vector<QPointer<QWidget>>> scroll_owners;
  memory::IdleReclaimState idle_reclaim;
  std::unique_ptr<QObject> window_closed;  // the launch's window-closed subscription (idle reclaim)
  std::unique_ptr<QObject> tooltip_window_closed;  // the second one: a closed window's protected tooltip
  std::unique_ptr<DockState> dock;       // from the first window that wants it
  // The application keymap (editor key bindings), from the launch on.
  std::unique_ptr<keymap::Keymap> keymap;
  std::unique_ptr<QWidget> keep_alive;  // the anchor window, once open
  // The context of main-thread continuations of background jobs: they are
  // dropped when the context goes. Declared last, so it goes first.
  std::unique_ptr<QObject> continuations = std::make_unique<QObject>();
};

// Copies of the daemon client, the settings handle and the shared record.
Handles handles(const AppContext& context);

// The quit intent has run; windows close at once from here on.
bool quitting(const AppContext& context);

}  // namespace marvokel::state
