#include "app/windows/tray_menu/StatusItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <fmt/format.h>

#include "app/system/native/Screens.h"
#include "app/windows/tray_menu/TrayIconImage.h"
#include "common/files/TemporaryNames.h"

namespace marvokel::tray_menu {
namespace {

files::NameCounter status_item_names;

bool on_main_thread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

std::string next_status_item_id() {
  const auto stamp = status_item_names.next();
  return fmt::format("{}-{}", stamp.pid, stamp.count);
}

std::expected<std::unique_ptr<StatusItem>, std::string> StatusItem::create(const TrayLook& look, ClickSink sink) {
  if (!on_main_thread()) return std::unexpected(std::string("the status item must be made on the main thread"));
  std::unique_ptr<StatusItem> item(new StatusItem(next_status_item_id(), std::move(sink)));
  if (auto made = item->make_native(look); !made) return std::unexpected(made.error());
  return item;
}

std::expected<void, std::string> StatusItem::make_native(const TrayLook& look) {
  auto image = tray_icon_image(look.dark, look.recording);
  if (!image) return std::unexpected(image.error());
  auto native = std::make_unique<QSystemTrayIcon>(QIcon(QPixmap::fromImage(*image)));
  native->setToolTip(look.recording ? kTooltipRecording : kTooltipIdle);
  // No menu of the tray's own: clicks open ours.
  QObject::connect(native.get(), &QSystemTrayIcon::activated, native.get(),
                   [this](QSystemTrayIcon::ActivationReason reason) { on_activated(reason); });
  native->show();
  native_ = std::move(native);
  return {};
}

std::expected<void, std::string> StatusItem::set_icon(const TrayLook& look) {
  auto image = tray_icon_image(look.dark, look.recording);
  if (!image) return std::unexpected(image.error());
  native_->setIcon(QIcon(QPixmap::fromImage(*image)));
  return {};
}

void StatusItem::set_tooltip(bool recording) {
  native_->setToolTip(recording ? kTooltipRecording : kTooltipIdle);
}

std::optional<intents::Anchor> StatusItem::anchor() const {
  const QRect rect = native_->geometry();
  if (rect.isEmpty()) return std::nullopt;
  // Qt reports the rectangle in device-independent pixels already.
  QScreen* screen = QGuiApplication::screenAt(rect.center());
  const double scale = screen ? native::usable_scale(screen->devicePixelRatio()) : native::pointer_screen_scale();
  return intents::Anchor{QRectF(rect), scale};
}

void StatusItem::on_activated(QSystemTrayIcon::ActivationReason reason) {
  // Left (Trigger) and right (Context) clicks; middle and double clicks are ignored.
  if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
  if (sink_) sink_(intents::TrayClick{anchor()});
}

}  // namespace marvokel::tray_menu
