#include "app/system/native/PortalAppearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace marvokel::native {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

QDBusMessage read_message(const QString& method) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(kService, kPortalSettingsPath, kPortalSettingsInterface, method);
  message << kNamespace << kKey;
  return message;
}

QDBusMessage call(const QDBusConnection& bus, const QString& method, std::chrono::milliseconds timeout) {
  return bus.call(read_message(method), QDBus::Block, static_cast<int>(timeout.count()));
}

// A portal without ReadOne (older than version 2) answers Read instead.
bool lacks_read_one(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ErrorMessage &&
         reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
}

// ReadOne answers the value in one variant, the older Read in two.
std::optional<std::uint32_t> unwrap(QVariant value) {
  for (int depth = 0; depth < 4; ++depth) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
      value = value.value<QDBusVariant>().variant();
      continue;
    }
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
      const auto argument = value.value<QDBusArgument>();
      if (argument.currentType() != QDBusArgument::VariantType) return std::nullopt;
      value = qdbus_cast<QDBusVariant>(argument).variant();
      continue;
    }
    break;
  }
  if (value.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
  return value.toUInt();
}

std::optional<std::uint32_t> scheme_of(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return unwrap(reply.arguments().front());
}

void read_async(QDBusConnection bus, const QString& method, QPointer<QObject> receiver,
                std::function<void(std::optional<std::uint32_t>)> done, std::chrono::milliseconds timeout) {
  if (!receiver) return;
  auto* watcher =
      new QDBusPendingCallWatcher(bus.asyncCall(read_message(method), static_cast<int>(timeout.count())), receiver);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
                   [bus, method, receiver, done = std::move(done), timeout](QDBusPendingCallWatcher* finished) mutable {
                     finished->deleteLater();
                     const QDBusMessage reply = finished->reply();
                     if (method == QStringLiteral("ReadOne") && lacks_read_one(reply))
                       read_async(bus, QStringLiteral("Read"), receiver, std::move(done), timeout);
                     else
                       done(scheme_of(reply));
                   });
}

}  // namespace

std::optional<std::uint32_t> read_portal_color_scheme(std::chrono::milliseconds timeout) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage reply = call(bus, QStringLiteral("ReadOne"), timeout);
  if (lacks_read_one(reply)) reply = call(bus, QStringLiteral("Read"), timeout);
  return scheme_of(reply);
}

void read_portal_color_scheme_async(QObject* receiver, std::function<void(std::optional<std::uint32_t>)> done,
                                    std::chrono::milliseconds timeout) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    QMetaObject::invokeMethod(receiver, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
    return;
  }
  read_async(bus, QStringLiteral("ReadOne"), receiver, std::move(done), timeout);
}

}  // namespace marvokel::native
