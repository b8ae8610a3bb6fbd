#include "app/windows/settings/SettingsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include "app/config/SettingsStore.h"
#include "app/main/WindowPresets.h"
#include "app/state/DockState.h"
#include "app/state/AppContext.h"
#include "app/system/hotkeys/HotKeys.h"
#include "app/theme/Fonts.h"
#include "app/theme/AppearanceEvent.h"
#include "app/theme/Theme.h"
#include "app/ui/QtText.h"
#include "app/ui/icon/Icon.h"
#include "app/ui/primitives/Button.h"
#include "app/ui/primitives/Scrollbar.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/settings/AboutPage.h"
#include "app/windows/settings/SettingRows.h"
#include "app/windows/settings/SettingsStyle.h"

namespace marvokel::settings {
namespace {

constexpr int kWindowWidth = 880;
constexpr int kWindowHeight = 700;
constexpr int kSidebarWidth = 240;

QWidget* column(QWidget* parent, int gap, QVBoxLayout** layout_out) {
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(gap);
  *layout_out = layout;
  return widget;
}

// One result group of a search, or the rows of one page group.
struct Group {
  std::string_view name;
  std::vector<const SettingDescriptor*> entries;
};

}  // namespace

void SettingsWindow::open(state::AppContext& context, SettingsPage page) {
  if (auto* open = find_open()) {
    open->set_page(page);
    return;
  }
  if (registry::is_open(registry::WindowKind::Settings)) return;
  if (!context.theme.provider()) context.theme.init_provider();
  auto* window = new SettingsWindow(context, page);
  main::place_standard_window(window, {kWindowWidth, kWindowHeight}, {kWindowWidth, kWindowHeight});
  window->show();
  window->raise();
  window->activateWindow();
  registry::register_window(registry::WindowKind::Settings, window);
  state::DockState::show_for_window(window, context);
}

SettingsWindow* SettingsWindow::find_open() {
  const auto handle = registry::window_handle(registry::WindowKind::Settings);
  return handle ? handle->view<SettingsWindow>() : nullptr;
}

SettingsWindow::SettingsWindow(state::AppContext& context, SettingsPage page)
    : QWidget(nullptr, Qt::Window), context_(context), page_(page) {
  setObjectName("settings-window");
  setWindowTitle("Marvokel");
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(kWindowWidth, kWindowHeight);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("keyContext", "Settings");
  theme::geist_font(this);
  if (!context_.theme.provider()) context_.theme.init_provider();
  refresh_working_copy();
  connection_test_ = new ConnectionTestRun([this] { request_render(); }, this);

  input_holder_ = new QWidget(this);
  input_holder_->hide();

  build_frame();
  // Command-F and the recorder see keys first, wherever the focus is.
  qApp->installEventFilter(this);
  render();
}

void SettingsWindow::build_frame() {
  const theme::Palette palette = theme::current_palette(context_.theme);
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(build_sidebar());

  auto* content = new QWidget(this);
  content->setObjectName("settings-content");
  fill_background(content, palette.qcolor(theme::Palette::kBackground));
  auto* content_layout = new QVBoxLayout(content);
  content_layout->setContentsMargins(0, 0, 0, 0);
  content_layout->setSpacing(0);
  content_layout->addWidget(title_strip(content, "content-title-drag", false));
  body_ = new QScrollArea(content);
  body_->setObjectName("settings-content-body");
  body_->setWidgetResizable(true);
  body_->setFrameShape(QFrame::NoFrame);
  body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  primitives::style_scrollbars(body_, "settings-content");
  content_layout->addWidget(body_, 1);
  root->addWidget(content, 1);
}

bool SettingsWindow::event(QEvent* event) {
  if (event->type() == theme::appearance_changed_event()) {
    restyle();
    return true;
  }
  return QWidget::event(event);
}

void SettingsWindow::restyle() {
  // The sidebar and the frame hold the old palette's colours: build them
  // again around the kept text inputs, the search text and the scroll place.
  const QString query = search_ ? search_->text() : QString();
  const bool search_focused = search_ && search_->hasFocus();
  const int scroll = body_ ? body_->verticalScrollBar()->value() : 0;
  for (auto& [key, input] : inputs_) {
    if (input) input->setParent(input_holder_);
  }
  delete layout();
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child != input_holder_ && !child->isWindow()) delete child;  // an open dialog stays
  }
  nav_buttons_.clear();
  build_frame();
  {
    const QSignalBlocker block(search_);
    search_->setText(query);
  }
  if (search_focused) search_->setFocus();
  render();
  body_->verticalScrollBar()->setValue(scroll);
}

SettingsWindow::~SettingsWindow() {
  if (qApp) qApp->removeEventFilter(this);
  if (recording_) hotkeys::suspend_shortcuts(context_, false);
  // Inputs outside the layout go with their holder.
}

QWidget* SettingsWindow::build_sidebar() {
  const theme::Palette palette = theme::current_palette(context_.theme);
  auto* sidebar = new QWidget(this);
  sidebar->setObjectName("settings-sidebar");
  sidebar->setFixedWidth(kSidebarWidth);
  // No blur on this desktop: the sidebar is drawn opaque.
  fill_background(sidebar, palette.qcolor(theme::Palette::kPanel));
  auto* layout = new QVBoxLayout(sidebar);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* drag = new QWidget(sidebar);
  drag->setObjectName("settings-title-drag");
  drag->setFixedHeight(40);
  auto* drag_layout = new QHBoxLayout(drag);
  // The window manager draws the window buttons: the inset is plain padding.
  drag_layout->setContentsMargins(16, 0, 16, 0);
  auto* heading = styled_label("SETTINGS", 12, 600, palette.qcolor(theme::Palette::kMutedText), drag);
  QFont font = heading->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.44);
  heading->setFont(font);
  drag_layout->addWidget(heading);
  layout->addWidget(drag);

  auto* shell = new QWidget(sidebar);
  shell->setObjectName("settings-search-shell");
  shell->setFixedHeight(32);
  auto* shell_layout = new QHBoxLayout(shell);
  shell_layout->setContentsMargins(8, 0, 8, 0);
  shell_layout->setSpacing(6);
  shell_layout->addWidget(icon::icon_element("search", 16, shell));
  search_ = new QLineEdit(shell);
  search_->setObjectName("settings-search");
  search_->setPlaceholderText("Search settings");
  search_->setFrame(false);
  shell_layout->addWidget(search_, 1);
  auto* clear = primitives::icon_button(*context_.theme.provider(), "settings-search-clear", "x", 14, shell);
  clear->set_style_name("muted-action");
  clear->setFixedSize(20, 20);
  clear->setToolTip("Clear settings search");
  connect(clear, &QAbstractButton::clicked, this, [this] { clear_search(); });
  search_clear_ = clear;
  shell_layout->addWidget(clear);
  auto* shell_wrap = new QWidget(sidebar);
  auto* wrap_layout = new QVBoxLayout(shell_wrap);
  wrap_layout->setContentsMargins(8, 0, 8, 8);
  wrap_layout->addWidget(shell);
  layout->addWidget(shell_wrap);
  connect(search_, &QLineEdit::textChanged, this, [this] { request_render(); });

  auto* nav = new QScrollArea(sidebar);
  nav->setObjectName("settings-nav");
  nav->setFrameShape(QFrame::NoFrame);
  nav->setWidgetResizable(true);
  nav->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  primitives::style_scrollbars(nav, "settings-nav");
  QVBoxLayout* nav_layout = nullptr;
  auto* nav_list = column(nav, 2, &nav_layout);
  nav_layout->setContentsMargins(8, 0, 8, 0);
  for (SettingsPage page : visible_pages())
    if (page != SettingsPage::About) nav_layout->addWidget(build_nav_item(page));
  nav_layout->addStretch(1);
  nav->setWidget(nav_list);
  layout->addWidget(nav, 1);

  QVBoxLayout* bottom_layout = nullptr;
  auto* bottom = column(sidebar, 4, &bottom_layout);
  bottom_layout->setContentsMargins(8, 4, 8, 8);
  bottom_layout->addWidget(build_nav_item(SettingsPage::About));
  layout->addWidget(bottom);
  return sidebar;
}

QWidget* SettingsWindow::build_nav_item(SettingsPage page) {
  const PageInfo info = page_info(page);
  auto* button = primitives::icon_text_button(*context_.theme.provider(), qs(fmt::format("settings-nav-{}", info.id)),
                                              info.icon, 16, qs(info.title), 10, this);
  button->setFixedHeight(32);
  // A row from the left, so the icons and titles of the list line up.
  button->content()->setContentsMargins(10, 6, 10, 6);
  button->content()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  button->setCheckable(true);
  connect(button, &QAbstractButton::clicked, this, [this, page] { set_page(page); });
  nav_buttons_[page] = button;
  return button;
}

void SettingsWindow::update_nav_selection() {
  const bool searching = !search_query().isEmpty();
  for (auto& [page, button] : nav_buttons_) {
    const bool selected = !searching && page == page_;
    button->setChecked(selected);
    button->set_style_name(selected ? "settings-nav-selected" : "muted");
  }
}

QString SettingsWindow::search_query() const { return search_ ? search_->text().trimmed() : QString(); }

void SettingsWindow::set_page(SettingsPage page) {
  page_ = page;
  stop_shortcut_recording();
  if (search_) {
    const QSignalBlocker block(search_);
    search_->clear();
  }
  request_render();
}

void SettingsWindow::clear_search() {
  if (search_) {
    const QSignalBlocker block(search_);
    search_->clear();
  }
  request_render();
}

void SettingsWindow::refresh_working_copy() {
  if (context_.app_state && context_.app_state->settings) working_ = context_.app_state->settings->store()->snapshot();
}

void SettingsWindow::request_render() {
  if (render_pending_) return;
  render_pending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (render_pending_) render();
  });
}

void SettingsWindow::render() {
  render_pending_ = false;
  // A list open on the page would close with its control: the page is drawn
  // again once the list has closed.
  if (QWidget* popup = QApplication::activePopupWidget();
      popup && popup->parentWidget() && isAncestorOf(popup->parentWidget())) {
    render_after_popup_ = true;
    return;
  }
  refresh_working_copy();
  const QString query = search_query();
  search_clear_->setVisible(!query.isEmpty());
  update_nav_selection();

  // Inputs survive the rebuild. A widget that leaves the page with the
  // focus hands it to the next one in the chain, which would take the keys
  // typed next: the focus is taken off first and given back afterwards.
  const KeptFocus kept = release_focus();
  for (auto& [key, input] : inputs_)
    if (input) input->setParent(input_holder_);
  const int scroll = body_->verticalScrollBar()->value();

  QWidget* content = nullptr;
  if (!query.isEmpty()) {
    content = build_search_results(query);
  } else if (page_ == SettingsPage::About) {
    content = build_about_page(*this);
  } else {
    content = build_page(page_);
  }
  auto* padded = new QWidget;
  auto* padded_layout = new QVBoxLayout(padded);
  padded_layout->setContentsMargins(24, 12, 48, 32);
  padded_layout->addWidget(content);
  padded_layout->addStretch(1);
  delete body_->takeWidget();
  body_->setWidget(padded);
  body_->verticalScrollBar()->setValue(scroll);
  restore_focus(kept);
}

SettingsWindow::KeptFocus SettingsWindow::release_focus() {
  KeptFocus kept;
  QWidget* focused = QApplication::focusWidget();
  if (!focused || !body_->isAncestorOf(focused)) return kept;
  for (const auto& [key, input] : inputs_)
    if (input && input == focused) kept.input = input;
  if (kept.input) {
    kept.cursor = kept.input->cursorPosition();
    kept.anchor = kept.cursor;
    if (kept.input->hasSelectedText()) {
      const int start = kept.input->selectionStart();
      const int end = start + kept.input->selectionLength();
      kept.anchor = kept.cursor == start ? end : start;
    }
  } else {
    // Other controls are built anew; the new one of the same id takes it.
    kept.control_id = focused->objectName();
  }
  focused->clearFocus();
  return kept;
}

void SettingsWindow::restore_focus(const KeptFocus& kept) {
  if (kept.input) {
    if (kept.input->parent() == input_holder_) return;  // not on the page drawn now
    kept.input->setFocus(Qt::OtherFocusReason);
    if (kept.anchor == kept.cursor) kept.input->setCursorPosition(kept.cursor);
    else kept.input->setSelection(kept.anchor, kept.cursor - kept.anchor);
    return;
  }
  if (kept.control_id.isEmpty() || !body_->widget()) return;
  if (auto* control = body_->widget()->findChild<QWidget*>(kept.control_id); control && control->isEnabled())
    control->setFocus(Qt::OtherFocusReason);
}

QWidget* SettingsWindow::build_search_results(const QString& query) {
  const theme::Palette palette = theme::current_palette(context_.theme);
  const std::string query_text = query.toStdString();
  const auto catalogue = build_catalogue();
  std::vector<const SettingDescriptor*> results;
  for (const auto& item : catalogue)
    if (entry_visible(item, working_) && entry_matches(item, query_text)) results.push_back(&item);

  QVBoxLayout* layout = nullptr;
  auto* widget = column(nullptr, 0, &layout);
  widget->setObjectName("settings-search-results");
  layout->addWidget(styled_label("Search results", 18, 600, palette.qcolor(theme::Palette::kText), widget));
  const QString count = results.size() == 1 ? QString("1 result") : QString("%1 results").arg(results.size());
  auto* count_label = styled_label(count, 12, 400, palette.qcolor(theme::Palette::kMutedText), widget);
  count_label->setObjectName("settings-search-count");
  layout->addWidget(count_label);
  layout->addSpacing(24);

  if (results.empty()) {
    auto* none = styled_label(QString("No settings found for \"%1\"").arg(query), 14, 400,
                              palette.qcolor(theme::Palette::kText), widget);
    none->setObjectName("settings-search-empty");
    none->setAlignment(Qt::AlignCenter);
    none->setContentsMargins(0, 64, 0, 64);
    layout->addWidget(none);
    return widget;
  }

  RowBuilder rows(*this);
  bool first = true;
  for (SettingsPage page : visible_pages()) {
    std::vector<const SettingDescriptor*> on_page;
    for (const auto* item : results)
      if (item->page == page) on_page.push_back(item);
    if (on_page.empty()) continue;
    if (!first) layout->addSpacing(28);
    first = false;
    QVBoxLayout* group_layout = nullptr;
    auto* group = column(widget, 16, &group_layout);
    const PageInfo info = page_info(page);
    group->setObjectName(qs(fmt::format("settings-results-{}", info.id)));
    auto* header = new QWidget(group);
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(0, 0, 0, 0);
    header_layout->setSpacing(8);
    header_layout->addWidget(icon::icon_element(info.icon, 16, header));
    header_layout->addWidget(styled_label(qs(info.title), 12, 600, palette.qcolor(theme::Palette::kMutedText), header),
                             1);
    group_layout->addWidget(header);
    for (const auto* item : on_page) group_layout->addWidget(rows.row(*item, false));
    layout->addWidget(group);
  }
  return widget;
}

QWidget* SettingsWindow::build_page(SettingsPage page) {
  const theme::Palette palette = theme::current_palette(context_.theme);
  const bool shortcuts = page == SettingsPage::Shortcuts;
  QVBoxLayout* layout = nullptr;
  auto* widget = column(nullptr, 0, &layout);
  widget->setObjectName(qs(fmt::format("settings-page-{}", page_info(page).id)));

  auto* heading = new QWidget(widget);
  auto* heading_layout = new QHBoxLayout(heading);
  heading_layout->setContentsMargins(0, 0, 0, 0);
  heading_layout->setSpacing(16);
  heading_layout->addWidget(styled_label(qs(page_info(page).title), 18, 600, palette.qcolor(theme::Palette::kText),
                                         heading),
                            1);
  std::string filter;
  if (shortcuts) {
    if (!shortcut_search_) {
      shortcut_search_ = new QLineEdit(input_holder_);
      shortcut_search_->setObjectName("settings-shortcut-search");
      shortcut_search_->setPlaceholderText("Search shortcuts");
      shortcut_search_->addAction(QIcon(), QLineEdit::LeadingPosition);
      connect(shortcut_search_, &QLineEdit::textChanged, this, [this] { request_render(); });
      inputs_["settings-shortcut-search"] = shortcut_search_;
    }
    shortcut_search_->setFixedWidth(256);
    heading_layout->addWidget(shortcut_search_);
    filter = shortcut_search_->text().trimmed().toStdString();
  }
  layout->addWidget(heading);
  layout->addSpacing(16);

  const auto catalogue = build_catalogue();
  std::vector<Group> groups;
  for (const auto& item : catalogue) {
    if (item.page != page || !entry_visible(item, working_)) continue;
    if (!filter.empty() && !entry_matches(item, filter)) continue;
    auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == item.group; });
    if (found == groups.end()) {
      groups.push_back({item.group, {}});
      found = std::prev(groups.end());
    }
    found->entries.push_back(&item);
  }

  if (shortcuts && !filter.empty() && groups.empty()) {
    auto* none = styled_label(QString("No shortcuts found for \"%1\"").arg(qs(filter)), 13, 400,
                              palette.qcolor(theme::Palette::kMutedText), widget);
    none->setObjectName("settings-shortcuts-empty");
    none->setContentsMargins(0, 48, 0, 48);
    layout->addWidget(none);
    return widget;
  }

  RowBuilder rows(*this);
  bool first = true;
  for (const Group& group : groups) {
    if (!first) layout->addSpacing(shortcuts ? 16 : 24);
    first = false;
    QVBoxLayout* group_layout = nullptr;
    auto* group_widget = column(widget, shortcuts ? 4 : 16, &group_layout);
    if (shortcuts)
      group_layout->addWidget(
          styled_label(qs(group.name), 12, 500, palette.qcolor(theme::Palette::kMutedText), group_widget));
    for (const auto* item : group.entries) group_layout->addWidget(rows.row(*item, shortcuts));
    layout->addWidget(group_widget);
  }
  return widget;
}

QLineEdit* SettingsWindow::text_input(const std::string& key, const QString& initial) {
  auto& slot = inputs_[key];
  if (!slot) {
    slot = new QLineEdit(initial, input_holder_);
    slot->setObjectName(qs(key));
  }
  return slot;
}

void SettingsWindow::drop_text_input(const std::string& key) {
  const auto found = inputs_.find(key);
  if (found == inputs_.end()) return;
  if (found->second) found->second->deleteLater();
  inputs_.erase(found);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  stop_shortcut_recording();
  registry::remove_window(registry::WindowKind::Settings);
  QWidget::closeEvent(event);
}

}  // namespace marvokel::settings
