#include "app/system/native/PortalAppearanceWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "app/system/native/PortalAppearance.h"

namespace marvokel::native {
namespace {

const QString kSignal = QStringLiteral("SettingChanged");

}  // namespace

PortalAppearanceWatcher::PortalAppearanceWatcher(std::function<void(std::uint32_t)> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Any sender: the portal's unique name changes when it restarts.
  watching_ = bus.isConnected() &&
              bus.connect(QString(), kPortalSettingsPath, kPortalSettingsInterface, kSignal, this,
                          SLOT(on_setting_changed(QDBusMessage)));
}

PortalAppearanceWatcher::~PortalAppearanceWatcher() {
  if (watching_)
    QDBusConnection::sessionBus().disconnect(QString(), kPortalSettingsPath, kPortalSettingsInterface, kSignal, this,
                                             SLOT(on_setting_changed(QDBusMessage)));
}

void PortalAppearanceWatcher::on_setting_changed(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  if (args.size() != 3 || args[0].toString() != QStringLiteral("org.freedesktop.appearance") ||
      args[1].toString() != QStringLiteral("color-scheme"))
    return;
  if (args[2].metaType() != QMetaType::fromType<QDBusVariant>()) return;
  const QVariant scheme = args[2].value<QDBusVariant>().variant();
  if (scheme.metaType() != QMetaType::fromType<uint>()) return;
  if (changed_) changed_(scheme.toUInt());
}

}  // namespace marvokel::native

// Here, where the slot's message type is complete.
#include "moc_PortalAppearanceWatcher.cpp"
