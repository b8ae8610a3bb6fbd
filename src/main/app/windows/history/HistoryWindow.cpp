#include "app/windows/history/HistoryWindow.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/config/SettingsStore.h"
#include "app/history_store/HistoryFile.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/theme/AppearanceEvent.h"
#include "app/theme/Theme.h"
#include "app/theme/ThemeProvider.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/windows/history/EntryView.h"
#include "app/windows/registry/WindowRegistry.h"

namespace marvokel::history_window {
namespace {

using history_store::HistoryItemKind;

std::int64_t current_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}


QLabel* text_label(const QString& text, int pixels, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(pixels);
  label->setFont(font);
  return label;
}

void clear_layout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      clear_layout(inner);
    }
    delete item;
  }
}

}  // namespace

void HistoryWindow::open(std::optional<QRectF> anchor, HistoryServices services) {
  if (auto handle = registry::window_handle(registry::WindowKind::History)) {
    if (auto* open = handle->view<HistoryWindow>()) {
      open->close_window();
      return;
    }
  }
  auto* window = new HistoryWindow(std::move(services));
  const std::vector<QRect> displays = window->services_.displays ? window->services_.displays() : std::vector<QRect>{};
  const std::optional<QRect> geometry = placement(displays, anchor);
  if (geometry) {
    window->setGeometry(*geometry);
  } else {
    window->resize(400, 500);
  }
  window->show();
  window->raise();
  window->activateWindow();
  window->setFocus();
  registry::register_window(registry::WindowKind::History, window);
  window->start_load();
}

HistoryWindow::HistoryWindow(HistoryServices services) : QWidget(nullptr, Qt::Window), services_(std::move(services)) {
  setObjectName("history-window");
  setWindowTitle("History");
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("keyContext", "HistoryWindow");
  if (services_.settings) {
    const auto settings = services_.settings->snapshot();
    filter_ = filter_from_name(settings.history.filter);
    sort_oldest_ = settings.history.sort_order == "oldest";
    list_layout_ = settings.history.layout == "list";
    const auto& wallpaper = settings.wallpaper;
    if (wallpaper.default_preset_id)
      for (const auto& preset : wallpaper.presets)
        if (preset.id == *wallpaper.default_preset_id) default_preset_ = preset.id;
  }
  now_ms_ = current_ms();

  apply_palette();
  setAutoFillBackground(true);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 12, 0, 0);
  root->setSpacing(8);

  // Header and toolbar never widen the window: at its narrowest they clip.
  auto* header_row = new QWidget;
  header_row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* header = new QHBoxLayout(header_row);
  header->setContentsMargins(12, 0, 12, 0);
  header->addWidget(text_label("History", 16));
  status_label_ = text_label("", 14);
  status_label_->setObjectName("history-mutation");
  header->addWidget(status_label_);
  header->addStretch();
  clear_button_ = primitives::icon_text_button(provider(), "history-clear-all", "trash-2", 12, "Clear All", 4);
  clear_button_->set_style_name("muted");
  clear_button_->setFocusPolicy(Qt::NoFocus);
  connect(clear_button_, &QAbstractButton::clicked, this, [this] { clear_all(); });
  header->addWidget(clear_button_);
  auto* settings_button = primitives::icon_text_button(provider(), "history-open-settings", "settings", 14, "Settings", 4);
  settings_button->setFocusPolicy(Qt::NoFocus);
  connect(settings_button, &QAbstractButton::clicked, this, [this] { open_settings(); });
  header->addWidget(settings_button);
  root->addWidget(header_row);

  toolbar_ = new QWidget;
  toolbar_->setObjectName("history-toolbar");
  toolbar_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  new QHBoxLayout(toolbar_);
  toolbar_->layout()->setContentsMargins(12, 0, 12, 0);
  toolbar_->layout()->setSpacing(2);
  QFont small = toolbar_->font();
  small.setPixelSize(12);
  toolbar_->setFont(small);
  root->addWidget(toolbar_);

  scroll_ = new QScrollArea;
  scroll_->setObjectName("history-scroll");
  scroll_->verticalScrollBar()->setObjectName("history-scrollbar");
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFocusPolicy(Qt::NoFocus);
  root->addWidget(scroll_, 1);
  render();
}

bool HistoryWindow::polish_available(const HistoryItem& item) const {
  return item.kind == HistoryItemKind::Screenshot && default_preset_.has_value() && services_.polish;
}

std::vector<HistoryItem> HistoryWindow::visible() const { return visible_items(items_, filter_, sort_oldest_); }

void HistoryWindow::notify(std::string_view title, std::string_view body) const {
  if (services_.notify) services_.notify(title, body);
}

void HistoryWindow::start_load() {
  in_background([dir = services_.config_dir] { return history_store::load_items(dir); },
                [this](std::expected<std::vector<HistoryItem>, std::string> items) { loaded(std::move(items)); });
}

void HistoryWindow::loaded(std::expected<std::vector<HistoryItem>, std::string> items) {
  if (!loading_) return;
  if (items) {
    items_ = std::move(*items);
    load_error_.reset();
  } else {
    items_.clear();
    load_error_ = std::move(items.error());
  }
  loading_ = false;
  now_ms_ = current_ms();
  selected_ = 0;
  start_thumbnails();
  render();
}

void HistoryWindow::start_thumbnails() {
  std::vector<ThumbnailJob> jobs;
  for (const auto& item : items_)
    if (!thumbnails_.contains(item.id)) jobs.push_back({item.id, item.original_path, item.kind});
  if (jobs.empty()) return;
  auto token = std::make_shared<std::atomic<bool>>(false);
  thumbnail_job_ = token;
  in_background([dir = services_.config_dir, jobs = std::move(jobs), token] { return generate_thumbnails(dir, jobs, token); },
                [this](std::vector<std::pair<std::string, ThumbnailEntry>> results) {
                  thumbnail_job_.reset();
                  for (auto& [id, entry] : results) thumbnails_[id] = std::move(entry);
                  render();
                });
}

void HistoryWindow::close_window() {
  if (closing_) return;
  closing_ = true;
  if (thumbnail_job_) thumbnail_job_->store(true);
  thumbnail_job_.reset();
  thumbnails_.clear();
  if (auto handle = registry::window_handle(registry::WindowKind::History); handle && handle->window() == this)
    registry::remove_window(registry::WindowKind::History);
  memory::trim_malloc_heap();
  hide();
  deleteLater();
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
  // The window manager's close button goes through the same path.
  event->ignore();
  close_window();
}

void HistoryWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || isActiveWindow()) return;
  // Losing activation closes the window, unless a menu or Polish holds it
  // at that moment. Looked at once more after the event, so activation that
  // only passes through (a popup on its way) does not count.
  if (closing_ || polishing_ || menu_open_) return;
  QTimer::singleShot(0, this, [this] {
    if (!isActiveWindow() && !closing_ && !polishing_ && !menu_open_) close_window();
  });
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (width() != rendered_width_) render();
}

void HistoryWindow::keyPressEvent(QKeyEvent* event) {
  if (menu_open_) return;
  const bool grid = !list_layout_;
  const long columns = grid ? grid_columns(scroll_->viewport()->width(), devicePixelRatioF()).count : 1;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_K: return move_selection(-columns);
    case Qt::Key_Down:
    case Qt::Key_J: return move_selection(columns);
    case Qt::Key_Left:
    case Qt::Key_H: return move_selection(-1);
    case Qt::Key_Right:
    case Qt::Key_L: return move_selection(1);
    case Qt::Key_Return:
    case Qt::Key_Enter: return open_item(selected_);
    case Qt::Key_Backspace:
    case Qt::Key_D: return delete_item(selected_);
    case Qt::Key_Escape:
    case Qt::Key_Q: return close_window();
    default: QWidget::keyPressEvent(event);
  }
}

void HistoryWindow::move_selection(long step) {
  const auto count = visible().size();
  auto next = moved_selection(selected_, step, count);
  if (!next) return;
  const bool changed = *next != selected_ || !keyboard_selection_;
  keyboard_selection_ = true;
  if (*next != selected_) {
    selected_ = *next;
    scroll_to_selected();
  }
  if (changed) refresh_chrome();
}

void HistoryWindow::scroll_to_selected() {
  for (auto* entry : entries_)
    if (entry->position() == selected_) scroll_->ensureWidgetVisible(entry, 0, 12);
}

void HistoryWindow::set_hovered(const std::string& id, bool entered) {
  std::optional<std::string> next = hovered_id_;
  if (entered) next = id;
  else if (hovered_id_ == id) next.reset();
  if (next == hovered_id_) return;
  hovered_id_ = next;
  refresh_chrome();
}

void HistoryWindow::set_filter(HistoryFilter filter) {
  filter_ = filter;
  selected_ = 0;
  persist_view_settings();
  render();
  scroll_->verticalScrollBar()->setValue(0);
}

void HistoryWindow::toggle_sort() {
  sort_oldest_ = !sort_oldest_;
  selected_ = 0;
  persist_view_settings();
  render();
  scroll_->verticalScrollBar()->setValue(0);
}

void HistoryWindow::toggle_layout() {
  list_layout_ = !list_layout_;
  persist_view_settings();
  render();
  if (keyboard_selection_) {
    // Keep the selected entry in sight once the new layout has its sizes.
    QTimer::singleShot(0, this, [this] { scroll_to_selected(); });
  }
}

void HistoryWindow::persist_view_settings() {
  if (!services_.settings) return;
  const std::string filter(filter_name(filter_));
  const std::string sort = sort_oldest_ ? "oldest" : "newest";
  const std::string layout = list_layout_ ? "list" : "grid";
  services_.settings->update([&](config::SettingsConfig& settings) {
    settings.history.filter = filter;
    settings.history.sort_order = sort;
    settings.history.layout = layout;
  });
}

void HistoryWindow::refresh_chrome() {
  if (polishing_) status_label_->setText("Polishing…");
  else status_label_->setText(status_ ? QString::fromStdString(*status_) : QString());
  clear_button_->setVisible(!items_.empty());

  auto* bar = static_cast<QHBoxLayout*>(toolbar_->layout());
  clear_layout(bar);
  const struct {
    HistoryFilter filter;
    const char* label;
    const char* icon;
  } tabs[] = {{HistoryFilter::All, "All", nullptr},
              {HistoryFilter::Screenshots, "Screenshots", "camera"},
              {HistoryFilter::Videos, "Videos", "video"}};
  for (const auto& tab : tabs) {
    const QString id = QString("history-filter-%1").arg(QString::fromUtf8(filter_name(tab.filter).data()));
    primitives::KitButton* button = tab.icon ? primitives::icon_text_button(provider(), id, tab.icon, 12, tab.label, 4)
                                             : primitives::button_from_id(provider(), id);
    if (!tab.icon) {
      button->content()->addWidget(new QLabel(tab.label));
      button->setText(tab.label);
    }
    button->setCheckable(true);
    button->setChecked(tab.filter == filter_);
    button->set_look(tab.filter == filter_ ? theme::ButtonLook::accent : theme::ButtonLook::plain);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, [this, f = tab.filter] { set_filter(f); });
    bar->addWidget(button);
  }
  bar->addStretch();
  const QString sort_text = sort_oldest_ ? "Oldest first" : "Newest first";
  const QString layout_text = list_layout_ ? "Switch to grid" : "Switch to list";
  const char* layout_icon = list_layout_ ? "layout-grid" : "layout-list";
  auto* sort = primitives::icon_text_button(provider(), "history-sort", "arrow-up-down", 12, sort_text, 4);
  auto* layout = primitives::icon_text_button(provider(), "history-layout", layout_icon, 12, layout_text, 4);
  bar->addWidget(sort);
  bar->addWidget(layout);
  // Measured by hand: buttons added to a shown window are not shown yet, and
  // the layout's own hint leaves them out.
  int needed = bar->contentsMargins().left() + bar->contentsMargins().right();
  for (int i = 0; i < bar->count(); ++i)
    if (QWidget* w = bar->itemAt(i)->widget()) needed += w->sizeHint().width() + bar->spacing();
  if (needed > width()) {
    // Too narrow for every label: sort and layout keep their icons, the
    // labels become tooltips.
    for (auto* labelled : {sort, layout}) {
      bar->removeWidget(labelled);
      labelled->deleteLater();
    }
    sort = primitives::icon_button(provider(), "history-sort", "arrow-up-down", 14);
    layout = primitives::icon_button(provider(), "history-layout", layout_icon, 14);
    sort->setText(sort_text);
    sort->setToolTip(sort_text);
    layout->setText(layout_text);
    layout->setToolTip(layout_text);
    bar->addWidget(sort);
    bar->addWidget(layout);
  }
  sort->setFocusPolicy(Qt::NoFocus);
  layout->setFocusPolicy(Qt::NoFocus);
  connect(sort, &QAbstractButton::clicked, this, [this] { toggle_sort(); });
  connect(layout, &QAbstractButton::clicked, this, [this] { toggle_layout(); });

  const bool active = isActiveWindow() || QApplication::activeWindow() == nullptr;
  for (auto* entry : entries_) {
    const bool hovered = active && hovered_id_ == entry->id();
    entry->set_state(hovered, keyboard_selection_ && entry->position() == selected_);
  }
}

void HistoryWindow::apply_palette() {
  const auto& kit = provider().theme();
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kit.kit_color(1).to_qcolor());
  pal.setColor(QPalette::WindowText, kit.heading_text.to_qcolor());
  pal.setColor(QPalette::AlternateBase, kit.kit_color(4).to_qcolor());
  setPalette(pal);
}

bool HistoryWindow::event(QEvent* event) {
  if (event->type() == theme::appearance_changed_event()) {
    apply_palette();
    render();
    return true;
  }
  return QWidget::event(event);
}

void HistoryWindow::render() {
  entries_.clear();
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  auto* content = new QWidget;
  content->setObjectName("history-content");
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->setSpacing(8);
  rendered_width_ = width();
  const double viewport = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : width();

  auto centred_state = [&](const char* icon_name, int icon_size, std::initializer_list<std::pair<QString, int>> lines) {
    outer->addStretch();
    auto* icon = icon::icon_element(icon_name, icon_size);
    outer->addWidget(icon, 0, Qt::AlignHCenter);
    for (const auto& [text, pixels] : lines) outer->addWidget(text_label(text, pixels), 0, Qt::AlignHCenter);
    outer->addStretch();
  };

  const auto shown = visible();
  if (loading_) {
    outer->addStretch();
    auto* loading = spinner(16);
    loading->setObjectName("history-loading");
    outer->addWidget(loading, 0, Qt::AlignHCenter);
    outer->addWidget(text_label("Loading recent captures…", 14), 0, Qt::AlignHCenter);
    outer->addStretch();
  } else if (load_error_) {
    // Not "No captures yet": the captures are still listed in the file,
    // which is left as it is.
    centred_state("alert-circle", 40, {{"History could not be read", 14}, {"history.json is kept as it is", 12}});
    // The reader's words, wrapped inside the window.
    auto* detail = text_label(QString::fromStdString(*load_error_), 11);
    detail->setObjectName("history-load-error");
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setContentsMargins(16, 0, 16, 0);
    outer->insertWidget(outer->count() - 1, detail);
  } else if (items_.empty()) {
    centred_state("image-off", 40, {{"No captures yet", 14}, {"Take a screenshot or record a video", 12}});
  } else if (shown.empty()) {
    const char* text = filter_ == HistoryFilter::Screenshots ? "No screenshots found"
                       : filter_ == HistoryFilter::Videos    ? "No videos found"
                                                             : "No captures found";
    centred_state("image-off", 32, {{text, 14}});
  } else {
    const double scale = devicePixelRatioF();
    const GridColumns columns = list_layout_ ? GridColumns{1, viewport} : grid_columns(viewport, scale);
    EntryShape shape;
    shape.list = list_layout_;
    if (list_layout_) {
      const RowThumbnail thumb = row_thumbnail(viewport);
      shape.thumb_width = thumb.width;
      shape.thumb_height = thumb.height;
      shape.compact = thumb.compact;
      shape.narrow = viewport < 320;
    } else {
      shape.width = card_width(columns, viewport, scale);
      shape.thumb_width = shape.width;
      shape.thumb_height = shape.width * 9 / 16;
      shape.overlay_inset = columns.count == 2 ? 4 : 8;
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(list_layout_ ? 8 : 12);
    grid->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto& item = shown[i];
      EntryShape own = shape;
      own.show_polish = polish_available(item) &&
                        (list_layout_ ? viewport >= 360 : shape.width >= shape.overlay_inset + 80);
      std::optional<ThumbnailEntry> thumb;
      if (auto found = thumbnails_.find(item.id); found != thumbnails_.end()) thumb = found->second;
      auto* entry = new EntryView(*this, item, i, thumb, own);
      entries_.push_back(entry);
      const int cols = list_layout_ ? 1 : columns.count;
      // Rows span the entry area (their buttons stand at the end); cards keep their width.
      const Qt::Alignment align = list_layout_ ? Qt::AlignTop : Qt::AlignTop | Qt::AlignLeft;
      grid->addWidget(entry, static_cast<int>(i) / cols, static_cast<int>(i) % cols, align);
    }
    outer->addLayout(grid);
    outer->addStretch();
  }
  scroll_->setWidget(content);
  refresh_chrome();
}

}  // namespace marvokel::history_window
