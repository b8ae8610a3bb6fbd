#include "app/system/native/PortalAppearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

namespace marvokel::native {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

QDBusMessage call(const QDBusConnection& bus, const QString& method, std::chrono::milliseconds timeout) {
  QDBusMessage message =
      QDBusMessage::createMethodCall(kService, kPortalSettingsPath, kPortalSettingsInterface, method);
  message << kNamespace << kKey;
  return bus.call(message, QDBus::Block, static_cast<int>(timeout.count()));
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

}  // namespace

std::optional<std::uint32_t> read_portal_color_scheme(std::chrono::milliseconds timeout) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage reply = call(bus, QStringLiteral("ReadOne"), timeout);
  if (reply.type() == QDBusMessage::ErrorMessage &&
      reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
    reply = call(bus, QStringLiteral("Read"), timeout);
  }
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return unwrap(reply.arguments().front());
}

}  // namespace marvokel::native
