// The actions the history window offers on its entries and on the whole
// history. Slow parts run on the pool; results arriving after the window
// started closing are dropped.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

#include "app/history_store/HistoryStore.h"
#include "app/ui/icon/Icon.h"
#include "app/windows/history/HistoryWindow.h"

namespace marvokel::history_window {
namespace {

using history_store::HistoryItemKind;

constexpr int kMenuIconSize = 14;

std::optional<HistoryItem> at(const std::vector<HistoryItem>& shown, std::size_t position) {
  if (position >= shown.size()) return std::nullopt;
  return shown[position];
}

}  // namespace

void HistoryWindow::open_item(std::size_t position) {
  if (closing_ || opening_ || polishing_ || status_) return;
  auto item = at(visible(), position);
  if (!item) return;
  const std::filesystem::path path = item->original_path;
  if (item->kind == HistoryItemKind::Video) {
    close_window();
    // After this update, as the editor's window would otherwise open under ours.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [open = services_.open_recording, path] {
          if (open) open(path);
        },
        Qt::QueuedConnection);
    return;
  }
  if (!services_.open_screenshot) return;
  opening_ = true;
  // The editor loads the image itself and reports its own failures; the
  // history stays open until the editor says it opened.
  QPointer<HistoryWindow> self(this);
  services_.open_screenshot(path, [self](bool opened) {
    if (!self) return;
    self->opening_ = false;
    if (self->closing_) return;
    if (opened) self->close_window();
  });
}

void HistoryWindow::polish_item(std::size_t position) {
  if (closing_ || opening_ || polishing_ || status_) return;
  auto item = at(visible(), position);
  if (!item || !polish_available(*item)) return;
  polishing_ = true;
  refresh_chrome();
  in_background(
      [polish = services_.polish, path = std::filesystem::path(item->original_path)]()
          -> std::expected<QByteArray, std::string> { return polish(path); },
      [this](std::expected<QByteArray, std::string> png) {
        polishing_ = false;
        if (!png) {
          notify("Copy failed", png.error());
          refresh_chrome();
          return;
        }
        auto* data = new QMimeData;
        data->setData("image/png", *png);
        QGuiApplication::clipboard()->setMimeData(data);
        close_window();
      });
  // A close that started meanwhile drops the result; the flag goes with it.
}

void HistoryWindow::reveal_item(std::size_t position) {
  auto item = at(visible(), position);
  if (!item) return;
  if (services_.reveal) services_.reveal(item->original_path);
  refresh_chrome();
}

void HistoryWindow::delete_item(std::size_t position) {
  if (closing_ || opening_ || polishing_ || status_ || loading_) return;
  auto item = at(visible(), position);
  if (!item) return;
  status_ = "Deleting capture…";
  refresh_chrome();
  in_background([dir = services_.config_dir, id = item->id] { return history_store::remove_item(dir, id); },
                [this, id = item->id](history_store::HistoryDeleteOutcome outcome) {
                  if (auto toast = delete_toast(outcome)) notify(toast->first, toast->second);
                  status_.reset();
                  using Kind = history_store::HistoryDeleteOutcome::Kind;
                  if (outcome.kind == Kind::Removed || outcome.kind == Kind::RemovedWithRecoveryCopy ||
                      outcome.kind == Kind::PersistFailed) {
                    std::erase_if(items_, [&](const HistoryItem& i) { return i.id == id; });
                    thumbnails_.erase(id);
                    const auto count = visible().size();
                    selected_ = count == 0 ? 0 : std::min(selected_, count - 1);
                    if (hovered_id_ == id) hovered_id_.reset();
                  }
                  render();
                });
}

void HistoryWindow::clear_all() {
  if (closing_ || opening_ || polishing_ || status_ || loading_) return;
  status_ = "Clearing history…";
  refresh_chrome();
  in_background([dir = services_.config_dir] { return history_store::clear_all(dir); },
                [this](std::expected<history_store::ClearAllOutcome, std::string> outcome) {
                  for (const auto& [title, body] : clear_toasts(outcome)) notify(title, body);
                  status_.reset();
                  if (outcome) {
                    items_ = outcome->retained;
                    std::erase_if(thumbnails_, [&](const auto& entry) {
                      return std::none_of(items_.begin(), items_.end(),
                                          [&](const HistoryItem& i) { return i.id == entry.first; });
                    });
                    selected_ = 0;
                  }
                  render();
                });
}

void HistoryWindow::open_settings() {
  close_window();
  if (services_.open_settings) services_.open_settings();
}

QMenu* HistoryWindow::item_menu(std::size_t position) {
  auto item = at(visible(), position);
  if (!item) return nullptr;
  auto* menu = new QMenu(this);
  menu->setObjectName(QString("history-item-menu-%1").arg(QString::fromStdString(item->id)));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const bool video = item->kind == HistoryItemKind::Video;
  QPointer<HistoryWindow> self(this);
  const QColor tint = menu->palette().color(QPalette::WindowText);
  auto add = [&](const char* text, std::string_view icon_name, void (HistoryWindow::*action)(std::size_t)) {
    QAction* entry = menu->addAction(icon::tinted_icon(icon_name, kMenuIconSize, tint), text);
    QObject::connect(entry, &QAction::triggered, this, [self, action, position] {
      if (self) (self->*action)(position);
    });
  };
  if (video) add("Open in Video Editor", "film", &HistoryWindow::open_item);
  else add("Open in Editor", "pencil", &HistoryWindow::open_item);
  if (polish_available(*item)) add("Polish", "wallpaper", &HistoryWindow::polish_item);
  add("Show in Folder", "folder-open", &HistoryWindow::reveal_item);
  add("Delete", "trash-2", &HistoryWindow::delete_item);
  return menu;
}

void HistoryWindow::show_item_menu(std::size_t position, const QPoint& global) {
  QMenu* menu = item_menu(position);
  if (!menu) return;
  menu_open_ = true;
  QPointer<HistoryWindow> self(this);
  QObject::connect(menu, &QMenu::aboutToHide, this, [self] {
    if (!self) return;
    self->menu_open_ = false;
    self->refresh_chrome();
  });
  menu->popup(global);
}

}  // namespace marvokel::history_window
