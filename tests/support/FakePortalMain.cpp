// A stand-in for the desktop's settings portal on the test session bus. It
// owns org.freedesktop.portal.Desktop, answers org.freedesktop.appearance
// color-scheme, prints "ready" once it can be called, and exits at the end of
// its standard input. A line "changed N" on standard input sends the
// SettingChanged signal for color-scheme N and prints "sent".
//   marvokel-fake-portal --color-scheme N   answers N (ReadOne and Read)
//   marvokel-fake-portal --legacy N         only the older Read (value in two variants)
//   marvokel-fake-portal --missing          every key is unknown
//   marvokel-fake-portal --silent           never answers
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

class PortalSettings : public QDBusVirtualObject {
 public:
  PortalSettings(std::optional<uint> scheme, bool legacy, bool silent)
      : scheme_(scheme), legacy_(legacy), silent_(silent) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.portal.Settings\">"
        "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method></interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (silent_) return true;
    const bool read_one = message.member() == QStringLiteral("ReadOne") && !legacy_;
    const bool read = message.member() == QStringLiteral("Read");
    if (message.interface() != kInterface || (!read_one && !read)) {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method")));
      return true;
    }
    const auto args = message.arguments();
    const bool known = args.size() == 2 && args[0].toString() == QStringLiteral("org.freedesktop.appearance") &&
                       args[1].toString() == QStringLiteral("color-scheme") && scheme_;
    if (!known) {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                               QStringLiteral("Requested setting not found")));
      return true;
    }
    QVariant value = QVariant::fromValue(QDBusVariant(QVariant::fromValue(*scheme_)));
    if (read) value = QVariant::fromValue(QDBusVariant(value));
    connection.send(message.createReply(value));
    return true;
  }

 private:
  std::optional<uint> scheme_;
  bool legacy_;
  bool silent_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  std::optional<uint> scheme;
  bool legacy = false;
  const bool silent = args.size() == 2 && args[1] == QStringLiteral("--silent");
  if (args.size() == 3 && (args[1] == QStringLiteral("--color-scheme") || args[1] == QStringLiteral("--legacy"))) {
    scheme = args[2].toUInt();
    legacy = args[1] == QStringLiteral("--legacy");
  } else if (!silent && !(args.size() == 2 && args[1] == QStringLiteral("--missing"))) {
    std::fprintf(stderr, "usage: marvokel-fake-portal --color-scheme N | --legacy N | --missing | --silent\n");
    return 2;
  }

  QDBusConnection bus = QDBusConnection::sessionBus();
  PortalSettings settings(scheme, legacy, silent);
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &settings) ||
      !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
    std::fprintf(stderr, "fake portal: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&app, &bus, &pending] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return app.quit();
    pending.append(buffer, static_cast<int>(n));
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QByteArray line = pending.left(end).trimmed();
      pending.remove(0, end + 1);
      if (!line.startsWith("changed ")) continue;
      QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"), kInterface,
                                                       QStringLiteral("SettingChanged"));
      signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
             << QVariant::fromValue(QDBusVariant(QVariant::fromValue(line.mid(8).toUInt())));
      bus.send(signal);
      std::printf("sent\n");
      std::fflush(stdout);
    }
  });
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
