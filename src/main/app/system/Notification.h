#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <fmt/format.h>

class QDBusConnection;
class QObject;

namespace marvokel::native {
class FreedesktopNotifications;
}

// System notifications: the one way outcomes reach the user. Nothing is drawn
// inside the app's windows. Every function returns at once; failures are only
// logged ("[notification] ...").
namespace marvokel::notification {

// How long an app or upload notification stays before it is taken back.
inline constexpr std::chrono::milliseconds kAutoRemovalDelay{5000};

// Whole nanoseconds since the UNIX epoch; 0 when the time cannot be expressed.
std::uint64_t nanoseconds_since_epoch(std::chrono::system_clock::time_point now);
// "marvokel-{}" filled with such a time.
std::string make_identifier(std::uint64_t nanoseconds);

// The text form of a body value: texts as they are, errors by their message,
// anything else that {fmt} can format.
template <typename T>
std::string text_form(const T& value) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_base_of_v<std::exception, T>) {
    return value.what();
  } else if constexpr (std::is_same_v<T, std::error_code>) {
    return value.message();
  } else {
    return fmt::to_string(value);
  }
}

// Posts notifications through one server connection. The process-wide one
// (center()) uses the session bus; tests make their own with a shorter
// removal delay. Lives on the UI thread and is used from there.
class NotificationCenter {
 public:
  NotificationCenter(const QDBusConnection& bus,
                     std::chrono::milliseconds removal_delay = kAutoRemovalDelay);
  explicit NotificationCenter(std::unique_ptr<native::FreedesktopNotifications> server,
                              std::chrono::milliseconds removal_delay = kAutoRemovalDelay);
  ~NotificationCenter();

  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The common path: the identifier, or none when there is no session bus
  // (then nothing is shown).
  std::optional<std::string> post(std::string_view title, std::string_view body);
  // post, then the notification is taken back after the removal delay.
  void post_app(std::string_view title, std::string_view body);
  void post_detached(std::string_view title, std::string_view body) { (void)post(title, body); }
  // For later post_app calls; tests shorten it.
  void set_removal_delay(std::chrono::milliseconds delay) { removal_delay_ = delay; }

 private:
  std::optional<std::string> post(std::string_view title, std::string_view body, bool removable);
  std::string next_identifier();

  std::unique_ptr<native::FreedesktopNotifications> server_;
  std::chrono::milliseconds removal_delay_;
  // Keeps removal timers from outliving this object.
  std::unique_ptr<QObject> timers_;
  std::uint64_t last_nanoseconds_ = 0;
};

// The process-wide center on the session bus, made on first use on the UI
// thread. Needs the Qt application object; without one nothing is posted.
NotificationCenter* center();

// UI thread only (it returns the identifier). The functions below may also be
// called from other threads: they post from the UI thread. They are the only
// notification helpers: the center itself just posts.
std::optional<std::string> post(std::string_view title, std::string_view body);
void post_app(std::string_view title, std::string_view body);
void post_detached(std::string_view title, std::string_view body);

void notify_static(std::string_view title, std::string_view body);
void notify_video(std::string_view title, std::string_view body);
template <typename Body>
void notify(std::string_view title, const Body& body) {
  post_detached(title, text_form(body));
}
template <typename Title, typename Body>
void notify_owned(const Title& title, const Body& body) {
  post_detached(text_form(title), text_form(body));
}
template <typename Body>
void notify_app(std::string_view title, const Body& body) {
  post_app(title, text_form(body));
}
void notify_upload();

}  // namespace marvokel::notification
