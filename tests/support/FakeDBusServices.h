#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace marvokel::test {

// Base of the fake desktop services: its own connection to the session bus
// (the test desktop's), holding a well-known name while alive. Well-known
// names are unique on the bus, so tests that use one share a CTest lock.
class FakeBusService : public QObject, protected QDBusContext {
  Q_OBJECT
 public:
  // True when the name and the object were registered.
  bool registered() const { return registered_; }

 protected:
  FakeBusService(const QString& service, const QString& path);
  ~FakeBusService() override;

 private:
  QString connection_name_;
  QString service_;
  bool registered_ = false;
};

// Records what reaches org.freedesktop.Notifications.
class FakeNotificationServer : public FakeBusService {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Shown {
    uint server_id;
    QString app_name;
    QString summary;
    QString body;
    int expire_timeout;
  };

  FakeNotificationServer();

  std::vector<Shown> shown;
  std::vector<uint> closed;
  // When set, Notify answers with a D-Bus error.
  bool fail_notify = false;

 public Q_SLOTS:
  uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int expire_timeout);
  void CloseNotification(uint id);
  QStringList GetCapabilities();

 private:
  uint next_id_ = 1;
};

// Records what reaches org.freedesktop.FileManager1.ShowItems.
class FakeFileManager : public FakeBusService {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
 public:
  FakeFileManager();

  std::vector<QStringList> shown_items;

 public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString& startup_id);
};

}  // namespace marvokel::test
