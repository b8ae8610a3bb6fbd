#include "support/FakeDBusServices.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QUuid>

#include "support/MediaFixtures.h"

namespace marvokel::test {

FakeBusService::FakeBusService(const QString& service, const QString& path)
    : connection_name_("fake-" + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      service_(service) {
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_name_);
  registered_ = bus.isConnected() &&
                bus.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
                bus.registerService(service_);
}

FakeBusService::~FakeBusService() {
  QDBusConnection bus(connection_name_);
  bus.unregisterService(service_);
  QDBusConnection::disconnectFromBus(connection_name_);
}

FakeNotificationServer::FakeNotificationServer()
    : FakeBusService("org.freedesktop.Notifications", "/org/freedesktop/Notifications") {}

uint FakeNotificationServer::Notify(const QString& app_name, uint, const QString&,
                                    const QString& summary, const QString& body,
                                    const QStringList&, const QVariantMap&, int expire_timeout) {
  // Tests run side by side on one bus: a toast of another test's program
  // is not this test's to count.
  const auto sender = connection().interface()->servicePid(message().service());
  if (!sender.isValid() || !started_by_this_process(static_cast<pid_t>(sender.value()))) {
    sendErrorReply(QDBusError::ServiceUnknown, "not this test's notification server");
    return 0;
  }
  if (fail_notify) {
    sendErrorReply(QDBusError::InvalidArgs, "refused by the fake server");
    return 0;
  }
  uint id = next_id_++;
  shown.push_back(Shown{id, app_name, summary, body, expire_timeout});
  return id;
}

void FakeNotificationServer::CloseNotification(uint id) { closed.push_back(id); }

QStringList FakeNotificationServer::GetCapabilities() { return {"body"}; }

FakeFileManager::FakeFileManager()
    : FakeBusService("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1") {}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&) {
  shown_items.push_back(uris);
}

}  // namespace marvokel::test
