#pragma once

#include <expected>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>

#include "app/history_store/HistoryItem.h"
#include "app/util/JobPool.h"
#include "app/windows/history/HistoryView.h"
#include "app/windows/history/Thumbnails.h"

class QLabel;
class QScrollArea;
class QMenu;

namespace marvokel::config {
class SettingsStore;
}
namespace marvokel::theme {
class ThemeProvider;
}
namespace marvokel::primitives {
class KitButton;
}

namespace marvokel::history_window {

class EntryView;

// What the history window reaches outside itself. The app fills it from its
// context (history_services); tests put recorders in.
struct HistoryServices {
  std::filesystem::path config_dir;
  std::shared_ptr<config::SettingsStore> settings;  // may be null: defaults, nothing persisted
  const theme::ThemeProvider* provider = nullptr;   // must outlive the window
  std::function<void(std::string_view title, std::string_view body)> notify;
  std::function<void(const std::filesystem::path&)> reveal;
  std::function<void()> open_settings;  // runs the "open-settings" intent
  // The screenshot editor: loads the file and opens the editor, then calls
  // `opened` on the UI thread with whether it opened (the history then closes).
  std::function<void(const std::filesystem::path&, std::function<void(bool opened)> opened)> open_screenshot;
  std::function<void(const std::filesystem::path&)> open_recording;  // the video editor
  // Polish onto the clipboard: the encoded PNG of the capture on the default
  // wallpaper preset, or an error text. Runs on a background job.
  std::function<std::expected<QByteArray, std::string>(const std::filesystem::path&)> polish;
  // Visible areas of the displays, screen coordinates.
  std::function<std::vector<QRect>()> displays;
};

// The list of past captures: a grid of cards or a list of rows with
// thumbnails, a filter, a sort order, keyboard navigation and per-entry
// actions. One at a time; UI thread only.
class HistoryWindow : public QWidget {
  Q_OBJECT

 public:
  // Opens the window, or closes the open one (a second request toggles it off).
  static void open(std::optional<QRectF> anchor, HistoryServices services);

  // The one way the window closes: cancels its jobs, forgets its
  // thumbnails, leaves the registry.
  void close_window();

  // Actions on the entry at a position of the visible list.
  void open_item(std::size_t position);
  void polish_item(std::size_t position);
  void reveal_item(std::size_t position);
  void delete_item(std::size_t position);
  void clear_all();
  void open_settings();

  void set_filter(HistoryFilter filter);
  void toggle_sort();
  void toggle_layout();
  void move_selection(long step);
  void set_hovered(const std::string& id, bool entered);
  // The context menu of the entry at a position (not shown yet), or null.
  QMenu* item_menu(std::size_t position);
  // Pops it up; the window holds still (keys, losing activation) while it is open.
  void show_item_menu(std::size_t position, const QPoint& global);

  // State, for the views and tests.
  bool loading() const { return loading_; }
  // Why history.json could not be read, when it could not.
  const std::optional<std::string>& load_error() const { return load_error_; }
  bool closing() const { return closing_; }
  bool polishing() const { return polishing_; }
  bool opening() const { return opening_; }
  bool menu_open() const { return menu_open_; }
  const std::optional<std::string>& status() const { return status_; }
  const std::vector<HistoryItem>& items() const { return items_; }
  std::vector<HistoryItem> visible() const;
  std::size_t selected() const { return selected_; }
  bool keyboard_selection() const { return keyboard_selection_; }
  const std::map<std::string, ThumbnailEntry>& thumbnails() const { return thumbnails_; }
  HistoryFilter filter() const { return filter_; }
  bool sort_oldest() const { return sort_oldest_; }
  bool list_layout() const { return list_layout_; }
  std::int64_t now_ms() const { return now_ms_; }
  const std::optional<std::string>& hovered_id() const { return hovered_id_; }
  bool polish_available(const HistoryItem& item) const;
  const theme::ThemeProvider& provider() const { return *services_.provider; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit HistoryWindow(HistoryServices services);

  void start_load();
  void loaded(std::expected<std::vector<HistoryItem>, std::string> items);
  void start_thumbnails();
  void render();          // rebuilds the entry area
  void apply_palette();   // the window colours from the installed theme
  void refresh_chrome();  // header, toolbar and entry states
  void persist_view_settings();
  void scroll_to_selected();
  void notify(std::string_view title, std::string_view body) const;
  // Runs `job` on the pool and `done` with its result here, unless the
  // window is closing by then.
  template <typename Job, typename Done>
  void in_background(Job job, Done done);

  HistoryServices services_;
  std::vector<HistoryItem> items_;
  bool loading_ = true;
  std::optional<std::string> load_error_;
  HistoryFilter filter_ = HistoryFilter::All;
  bool sort_oldest_ = false;
  bool list_layout_ = false;
  std::size_t selected_ = 0;
  bool keyboard_selection_ = false;
  std::optional<std::string> hovered_id_;
  std::map<std::string, ThumbnailEntry> thumbnails_;
  CancelToken thumbnail_job_;
  std::optional<std::string> status_;
  bool closing_ = false, opening_ = false, polishing_ = false, menu_open_ = false;
  std::int64_t now_ms_ = 0;
  std::optional<std::string> default_preset_;
  int rendered_width_ = -1;

  QLabel* status_label_ = nullptr;
  primitives::KitButton* clear_button_ = nullptr;
  std::vector<primitives::KitButton*> filter_buttons_;
  primitives::KitButton* sort_button_ = nullptr;
  QLabel* sort_label_ = nullptr;
  primitives::KitButton* layout_button_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  std::vector<EntryView*> entries_;
};

template <typename Job, typename Done>
void HistoryWindow::in_background(Job job, Done done) {
  QPointer<HistoryWindow> self(this);
  util::job_pool()->start([self, job = std::move(job), done = std::move(done)]() mutable {
    auto result = job();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, done = std::move(done), result = std::move(result)]() mutable {
          if (self && !self->closing_) done(std::move(result));
        },
        Qt::QueuedConnection);
  });
}

}  // namespace marvokel::history_window
