#include "app/system/native/FreedesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "common/log/Log.h"

namespace marvokel::native {

namespace {

QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// No server on the bus counts like no bus at all: nothing shown, nothing said.
bool is_missing_server(const QDBusError& error) {
  switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
      return true;
    default:
      return false;
  }
}

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(const QDBusConnection& bus)
    : bus_(std::make_unique<QDBusConnection>(bus)), context_(std::make_unique<QObject>()) {}

std::unique_ptr<FreedesktopNotifications> FreedesktopNotifications::on_session_bus() {
  return std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus());
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

bool FreedesktopNotifications::connected() const { return bus_->isConnected(); }

void FreedesktopNotifications::show(const std::string& identifier, std::string_view title,
                                    std::string_view body, bool removable) {
  if (!connected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  // -1: the server's own display time.
  call << QString::fromLatin1(kAppName) << 0u << QString() << to_qstring(title) << to_qstring(body)
       << QStringList() << QVariantMap() << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), context_.get());
  if (removable) awaiting_reply_.insert(identifier);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                   [this, identifier, removable](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     QDBusPendingReply<unsigned> reply = *finished;
                     awaiting_reply_.erase(identifier);
                     if (reply.isError()) {
                       close_on_reply_.erase(identifier);
                       if (!is_missing_server(reply.error())) {
                         log::warning("notification", "failed to show notification");
                       }
                       return;
                     }
                     if (removable) on_shown(identifier, reply.value());
                   });
}

void FreedesktopNotifications::on_shown(const std::string& identifier, unsigned server_id) {
  if (close_on_reply_.erase(identifier) > 0) {
    close(server_id);
    return;
  }
  server_ids_[identifier] = server_id;
}

void FreedesktopNotifications::remove(const std::string& identifier) {
  if (auto it = server_ids_.find(identifier); it != server_ids_.end()) {
    unsigned server_id = it->second;
    server_ids_.erase(it);
    close(server_id);
  } else if (awaiting_reply_.contains(identifier)) {
    close_on_reply_.insert(identifier);
  }
}

void FreedesktopNotifications::close(unsigned server_id) {
  if (!connected()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, "CloseNotification");
  call << server_id;
  // The notification may already be gone (closed by the user): nothing to report.
  auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), context_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                   [](QDBusPendingCallWatcher* finished) { finished->deleteLater(); });
}

}  // namespace marvokel::native
