#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

class QDBusConnection;

namespace marvokel::native {

// Client of the desktop's notification server (org.freedesktop.Notifications
// on the session bus). Our identifiers are texts; the server numbers its own
// notifications, so the number that comes back from Notify is kept for those
// that are removed later. Every call is asynchronous: a missing or hung server
// never blocks the caller. Use from the thread that owns the Qt event loop.
class FreedesktopNotifications {
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";
  static constexpr const char* kAppName = "Marvokel";

  explicit FreedesktopNotifications(const QDBusConnection& bus);
  // On the session bus, as the running app posts.
  static std::unique_ptr<FreedesktopNotifications> on_session_bus();
  ~FreedesktopNotifications();

  FreedesktopNotifications(const FreedesktopNotifications&) = delete;
  FreedesktopNotifications& operator=(const FreedesktopNotifications&) = delete;

  // False when there is no session bus to talk to.
  bool connected() const;

  // Sends the notification. `removable`: its server number is kept so that
  // remove() can close it.
  void show(const std::string& identifier, std::string_view title, std::string_view body,
            bool removable);

  // Closes a notification shown with `removable`. When the server has not
  // answered yet, it is closed as soon as the answer arrives.
  void remove(const std::string& identifier);

 private:
  void on_shown(const std::string& identifier, unsigned server_id);
  void close(unsigned server_id);

  // Behind a pointer: the connection's type stays out of the app's other sources.
  std::unique_ptr<QDBusConnection> bus_;
  std::unordered_map<std::string, unsigned> server_ids_;
  std::unordered_set<std::string> awaiting_reply_;
  std::unordered_set<std::string> close_on_reply_;
  // Owns the reply watchers, whose callbacks use the members above: declared
  // last, so it goes first.
  std::unique_ptr<QObject> context_;
};

}  // namespace marvokel::native
