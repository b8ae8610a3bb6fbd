#include "app/system/Dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPromise>
#include <QStringList>
#include <QThread>

#include <array>
#include <memory>
#include <string_view>

namespace marvokel::dialog {

namespace {

constexpr std::array<std::string_view, 8> kImageExtensions = {"png",  "jpg", "jpeg", "jfif",
                                                              "svg",  "webp", "gif", "bmp"};

QMessageBox::Icon icon_for(AlertLevel level) {
  switch (level) {
    case AlertLevel::warning: return QMessageBox::Warning;
    case AlertLevel::error: return QMessageBox::Critical;
    case AlertLevel::information: break;
  }
  return QMessageBox::Information;
}

}  // namespace

QFuture<void> run_on_dialog_thread(std::string title, std::string description, AlertLevel level) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  QCoreApplication* app = QCoreApplication::instance();
  if (qobject_cast<QApplication*>(app) == nullptr) {
    // Nowhere to show it: the caller's wait ends all the same.
    promise->finish();
    return future;
  }
  auto show = [promise, title = std::move(title), description = std::move(description), level] {
    auto* box = new QMessageBox(icon_for(level), QString::fromStdString(title),
                                QString::fromStdString(description), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Dismissed by OK, Escape or the close button alike.
    QObject::connect(box, &QDialog::finished, box, [promise] { promise->finish(); });
    box->open();
  };
  if (QThread::currentThread() == app->thread()) {
    show();
  } else {
    QMetaObject::invokeMethod(app, std::move(show), Qt::QueuedConnection);
  }
  return future;
}

QString name_filter(std::string_view name, std::span<const std::string_view> extensions) {
  QStringList patterns;
  for (std::string_view extension : extensions) {
    patterns << QStringLiteral("*.") + QString::fromLatin1(extension.data(), extension.size());
  }
  return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name.data(), name.size()), patterns.join(' '));
}

QString background_image_filter() { return name_filter("Images", kImageExtensions); }

QFuture<std::optional<std::filesystem::path>> choose_background_image(QWidget* window) {
  return choose_file(window, QString::fromLatin1(kBackgroundImageTitle), background_image_filter());
}

namespace {

// Shows `panel` window-modally; the future completes with its choice.
QFuture<std::optional<std::filesystem::path>> run_panel(QFileDialog* panel) {
  using Choice = std::optional<std::filesystem::path>;
  auto promise = std::make_shared<QPromise<Choice>>();
  promise->start();
  QFuture<Choice> future = promise->future();
  panel->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(panel, &QDialog::finished, panel, [panel, promise](int result) {
    Choice choice;
    QStringList chosen = panel->selectedFiles();
    if (result == QDialog::Accepted && !chosen.isEmpty()) {
      choice = std::filesystem::path(QFile::encodeName(chosen.front()).toStdString());
    }
    promise->addResult(choice);
    promise->finish();
  });
  // Closed with its window before the user chose: the caller still gets none.
  QObject::connect(panel, &QObject::destroyed, [promise] {
    if (!promise->future().isFinished()) {
      promise->addResult(Choice{});
      promise->finish();
    }
  });
  panel->open();
  return future;
}

}  // namespace

QFuture<std::optional<std::filesystem::path>> choose_file(QWidget* window, const QString& title,
                                                          const QString& filter) {
  auto* panel = new QFileDialog(window, title);
  panel->setFileMode(QFileDialog::ExistingFile);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setNameFilter(filter);
  return run_panel(panel);
}

QFuture<std::optional<std::filesystem::path>> choose_save_path(QWidget* window, const QString& title,
                                                               const std::filesystem::path& start_folder,
                                                               const QString& default_name, const QString& filter) {
  auto* panel = new QFileDialog(window, title, QString::fromStdString(start_folder.string()));
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setNameFilter(filter);
  panel->selectFile(default_name);
  return run_panel(panel);
}

QFuture<std::optional<std::filesystem::path>> choose_folder(QWidget* window, const QString& title) {
  auto* panel = new QFileDialog(window, title);
  panel->setObjectName("folder-chooser");
  panel->setFileMode(QFileDialog::Directory);
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  return run_panel(panel);
}

}  // namespace marvokel::dialog
