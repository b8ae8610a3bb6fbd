#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QSystemTrayIcon>

#include "app/intents/ShellEvent.h"

namespace marvokel::tray_menu {

// What the status item shows.
struct TrayLook {
  bool dark = false;
  bool recording = false;
};

inline constexpr const char* kTooltipRecording = "Click to stop recording";
inline constexpr const char* kTooltipIdle = "Marvokel";

// The next status item's id: "<pid>-<n>", n counting from 0 in this process.
std::string next_status_item_id();

// The app's icon in the desktop's system tray (an XEmbed tray or a
// StatusNotifier host, whichever Qt finds). A left or right click becomes a
// tray-click shell event carrying the icon's rectangle; other clicks are
// ignored. Main thread only.
class StatusItem {
 public:
  using ClickSink = std::function<void(intents::ShellEvent)>;

  // Fails off the main thread and when the icon picture cannot be made.
  static std::expected<std::unique_ptr<StatusItem>, std::string> create(const TrayLook& look, ClickSink sink);

  const std::string& id() const { return id_; }

  // The icon for the look ("[tray] icon update failed: ..." is the caller's).
  std::expected<void, std::string> set_icon(const TrayLook& look);
  void set_tooltip(bool recording);

  // The icon's rectangle on screen with its screen's scale factor; none
  // while the tray has not placed it (no tray, or a host that does not say).
  std::optional<intents::Anchor> anchor() const;

  // The tray icon, for tests.
  QSystemTrayIcon* native() const { return native_.get(); }

 private:
  StatusItem(std::string id, ClickSink sink) : id_(std::move(id)), sink_(std::move(sink)) {}
  std::expected<void, std::string> make_native(const TrayLook& look);
  void on_activated(QSystemTrayIcon::ActivationReason reason);

  std::string id_;
  ClickSink sink_;
  std::unique_ptr<QSystemTrayIcon> native_;
};

}  // namespace marvokel::tray_menu
