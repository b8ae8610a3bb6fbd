#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/intents/IntentId.h"
#include "app/state/NativeShellPort.h"
#include "app/system/hotkeys/HotKeyService.h"
#include "app/windows/tray_menu/StatusItem.h"

namespace marvokel::hotkeys {

// The commands that change the native shell.
struct UpdateTray {
  state::ShellSnapshot snapshot;
};
struct SetTrayVisible {
  bool visible = true;
};
struct RegisterShortcuts {
  std::vector<config::GlobalShortcut> bindings;
};
struct SetPreRecordingEscape {
  bool on = false;
};
struct SetScrollCaptureKeys {
  bool on = false;
};
struct SuspendShortcuts {
  bool on = false;
};
using NativeShellCommand = std::variant<UpdateTray, SetTrayVisible, RegisterShortcuts, SetPreRecordingEscape,
                                        SetScrollCaptureKeys, SuspendShortcuts>;

// The app's native shell objects behind one lock: the global hot keys (the
// registered shortcuts with their intents, the temporary keys) and the tray
// icon. Changed only through its commands; failures are logged ("[hotkey]
// ...", "[tray] ...") and never shown. Main thread only.
class NativeShell final : public state::NativeShellPort {
 public:
  using EventSink = std::function<void(intents::ShellEvent)>;

  // Without a hot-key service (the desktop offers none) shortcuts and the
  // temporary keys do nothing. Tray clicks go to `tray_events`.
  NativeShell(std::unique_ptr<HotKeyService> service, EventSink tray_events);
  // Releases every key still registered.
  ~NativeShell() override;

  NativeShell(const NativeShell&) = delete;
  NativeShell& operator=(const NativeShell&) = delete;

  // Runs one command under the lock.
  void run(const NativeShellCommand& command);

  void update_tray(const state::ShellSnapshot& snapshot) override { run(UpdateTray{snapshot}); }
  void set_tray_visible(bool visible) override { run(SetTrayVisible{visible}); }
  void register_shortcuts(const std::vector<config::GlobalShortcut>& bindings) override {
    run(RegisterShortcuts{bindings});
  }
  void set_prerecording_escape(bool on) override { run(SetPreRecordingEscape{on}); }
  void set_scroll_capture_keys(bool on) override { run(SetScrollCaptureKeys{on}); }
  void suspend_shortcuts(bool on) override { run(SuspendShortcuts{on}); }
  std::optional<intents::ShellEvent> route_hotkey(std::uint32_t id) override;

  // What is held now, for the tray menu and tests.
  std::vector<HotKey> registered_hotkeys() const;
  std::optional<intents::IntentCode> intent_of(std::uint32_t id) const;
  bool holds_prerecording_escape() const;
  bool holds_scroll_capture_keys() const;
  // The tray icon's record; null while there is none.
  tray_menu::StatusItem* status_item() const;

 private:
  void update_tray_locked(const state::ShellSnapshot& snapshot);
  void set_tray_visible_locked(bool visible);
  void register_shortcuts_locked(const std::vector<config::GlobalShortcut>& bindings);
  void grab_shortcuts_locked(const std::vector<config::GlobalShortcut>& bindings);
  void suspend_shortcuts_locked(bool on);
  void set_prerecording_escape_locked(bool on);
  void set_scroll_capture_keys_locked(bool on);

  mutable std::mutex mutex_;
  // Every member below is guarded by mutex_.
  std::unique_ptr<HotKeyService> service_;
  std::vector<HotKey> registered_;
  std::map<std::uint32_t, intents::IntentCode> intents_;
  // The bindings last asked for; while suspended they wait here ungrabbed.
  std::vector<config::GlobalShortcut> bindings_;
  bool suspended_ = false;
  std::optional<HotKey> prerecording_escape_;
  std::optional<HotKey> scroll_enter_;
  std::optional<HotKey> scroll_escape_;
  std::unique_ptr<tray_menu::StatusItem> status_item_;
  EventSink tray_events_;
};

// The intent's name as the logs spell it: "capture-area" is CaptureArea.
std::string intent_log_name(std::string_view intent_id);

}  // namespace marvokel::hotkeys
