#include "app/system/Notification.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <limits>

#include "app/system/native/FreedesktopNotifications.h"

namespace marvokel::notification {

std::uint64_t nanoseconds_since_epoch(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  auto since_epoch = now.time_since_epoch();
  // Before the epoch, or beyond what whole nanoseconds can hold.
  if (since_epoch < system_clock::duration::zero()) return 0;
  if (duration_cast<duration<long double, std::nano>>(since_epoch).count() >
      static_cast<long double>(std::numeric_limits<std::int64_t>::max())) {
    return 0;
  }
  return static_cast<std::uint64_t>(duration_cast<nanoseconds>(since_epoch).count());
}

std::string make_identifier(std::uint64_t nanoseconds) {
  return fmt::format("marvokel-{}", nanoseconds);
}

NotificationCenter::NotificationCenter(const QDBusConnection& bus,
                                       std::chrono::milliseconds removal_delay)
    : NotificationCenter(std::make_unique<native::FreedesktopNotifications>(bus), removal_delay) {}

NotificationCenter::NotificationCenter(std::unique_ptr<native::FreedesktopNotifications> server,
                                       std::chrono::milliseconds removal_delay)
    : server_(std::move(server)), removal_delay_(removal_delay), timers_(std::make_unique<QObject>()) {}

NotificationCenter::~NotificationCenter() = default;

std::string NotificationCenter::next_identifier() {
  // A coarse clock can repeat a reading; identifiers must not repeat.
  std::uint64_t now = nanoseconds_since_epoch(std::chrono::system_clock::now());
  if (now <= last_nanoseconds_ && last_nanoseconds_ != 0) now = last_nanoseconds_ + 1;
  last_nanoseconds_ = now;
  return make_identifier(now);
}

std::optional<std::string> NotificationCenter::post(std::string_view title,
                                                    std::string_view body) {
  return post(title, body, false);
}

std::optional<std::string> NotificationCenter::post(std::string_view title,
                                                    std::string_view body, bool removable) {
  if (!server_->connected()) return std::nullopt;
  std::string identifier = next_identifier();
  server_->show(identifier, title, body, removable);
  return identifier;
}

void NotificationCenter::post_app(std::string_view title, std::string_view body) {
  std::optional<std::string> identifier = post(title, body, true);
  if (!identifier) return;
  // Tied to this center, not to the window that posted: closing it cancels nothing.
  QTimer::singleShot(removal_delay_, timers_.get(),
                     [this, id = *identifier] { server_->remove(id); });
}

NotificationCenter* center() {
  static QPointer<QObject> holder;
  static NotificationCenter* instance = nullptr;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return nullptr;
  if (holder.isNull()) {
    // Owned by the application object, so it goes away with it.
    holder = new QObject(app);
    instance = new NotificationCenter(native::FreedesktopNotifications::on_session_bus());
    QObject::connect(holder.data(), &QObject::destroyed, [center = instance] { delete center; });
  }
  return instance;
}

std::optional<std::string> post(std::string_view title, std::string_view body) {
  NotificationCenter* c = center();
  return c != nullptr ? c->post(title, body) : std::nullopt;
}

namespace {

// Background tasks that post before hopping back to the UI thread get their
// notification posted from there.
template <typename Fn>
void on_ui_thread(Fn fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (QThread::currentThread() == app->thread()) {
    fn();
  } else {
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
  }
}

}  // namespace

void post_app(std::string_view title, std::string_view body) {
  on_ui_thread([title = std::string(title), body = std::string(body)] {
    if (NotificationCenter* c = center()) c->post_app(title, body);
  });
}

void post_detached(std::string_view title, std::string_view body) {
  on_ui_thread([title = std::string(title), body = std::string(body)] {
    if (NotificationCenter* c = center()) c->post_detached(title, body);
  });
}

void notify_static(std::string_view title, std::string_view body) { post_detached(title, body); }

void notify_video(std::string_view title, std::string_view body) { post_detached(title, body); }

void notify_upload() { post_app("Image Uploaded", "Link copied to clipboard"); }

}  // namespace marvokel::notification
