#include "app/system/native/DesktopLauncher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace marvokel::native::desktop_launcher {

namespace {

QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString find_program(std::string_view program) {
  return QStandardPaths::findExecutable(to_qstring(program));
}

}  // namespace

bool on_path(std::string_view program) { return !find_program(program).isEmpty(); }

std::expected<void, std::string> start_detached(std::string_view program,
                                                std::span<const std::string> arguments) {
  QString found = find_program(program);
  if (found.isEmpty()) return std::unexpected(std::string(program) + " not found");
  QStringList args;
  for (const std::string& argument : arguments) args << to_qstring(argument);
  QProcess process;
  process.setProgram(found);
  process.setArguments(args);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached()) return std::unexpected(process.errorString().toStdString());
  return {};
}

void show_item(const std::filesystem::path& item, std::function<void()> on_failure) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || QCoreApplication::instance() == nullptr) {
    on_failure();
    return;
  }
  // From the path's own bytes: a name that is not UTF-8 must still name this file.
  QString uri = QStringLiteral("file://") +
                QString::fromLatin1(QByteArray(item.c_str()).toPercentEncoding("/:@!$&'()*+,;="));
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{uri} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                   [on_failure = std::move(on_failure)](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     if (finished->isError()) on_failure();
                   });
}

}  // namespace marvokel::native::desktop_launcher
