#pragma once

#include "app/update/UpdateFlow.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "app/config/SettingsConfig.h"
#include "app/daemon/DaemonRecords.h"
#include "app/intents/SettingsPage.h"
#include "app/system/hotkeys/FormatShortcut.h"
#include "app/windows/settings/Catalogue.h"
#include "app/windows/settings/ConnectionTest.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QLabel;

namespace marvokel::state {
struct AppContext;
}
namespace marvokel::primitives {
class KitButton;
}

// The settings window: a sidebar with the search field and the nine pages,
// and a scrolling body with the chosen page, the search results or About.
// One at a time, registered under the Settings kind. Every opener (command
// line, intents, tray, history, editors) goes through SettingsWindow::open:
//
//   settings::SettingsWindow::open(context, settings_page::SettingsPage::Cloud);
//
// UI thread only.
namespace marvokel::settings {

// The folder panel; the future gives the chosen folder, or none when
// cancelled. Tests put a scripted one in.
using FolderChooser = std::function<QFuture<std::optional<std::filesystem::path>>(QWidget* parent,
                                                                                  const QString& title)>;

class SettingsWindow : public QWidget, public update::UpdateStatusView {
  Q_OBJECT

 public:
  // Switches the open window to `page`, or opens a new window on it. Does
  // not bring an open window forward itself.
  static void open(state::AppContext& context, SettingsPage page);
  // The registered window, if one is open.
  static SettingsWindow* find_open();

  SettingsWindow(state::AppContext& context, SettingsPage page);
  ~SettingsWindow() override;

  // Navigation and search.
  SettingsPage page() const { return page_; }
  void set_page(SettingsPage page);
  void clear_search();
  // The search text without white space at either end.
  QString search_query() const;
  QLineEdit* search_input() const { return search_; }

  // Builds the body again from a fresh copy of the shared settings.
  void render();
  // A render at the next turn of the event loop (several coalesce).
  void request_render();
  const config::SettingsConfig& working_copy() const { return working_; }
  state::AppContext& context() const { return context_; }

  // Change handlers: each edits the shared settings through
  // state::change_setting, then redraws.
  void change(const std::function<void(config::SettingsConfig&)>& edit);
  void toggle_setting(const SettingDescriptor& entry, bool on);
  void select_setting(const SettingDescriptor& entry, const std::optional<std::string>& value);
  void slide_setting(const SettingDescriptor& entry, double value);
  void edit_text_setting(const SettingDescriptor& entry, const std::string& text);
  void edit_naming_pattern(const std::string& text);
  void insert_naming_token(std::string_view token);
  void reset_naming_pattern();
  void reset_folder(FolderKind folder);
  void add_rest_header();
  void remove_rest_header(std::size_t index);
  void edit_rest_header_key(std::size_t index, const std::string& text);
  void edit_rest_header_value(std::size_t index, const std::string& text);
  void clear_shortcut(const SettingDescriptor& entry);
  void set_camera_mirror(bool on);
  void toggle_naming_tokens();
  bool naming_tokens_shown() const;

  // The shortcut recorder.
  void start_shortcut_recording(std::string_view key);
  // True when the key was used (and goes no further).
  bool record_shortcut_key(const hotkeys::Keystroke& keystroke);
  bool commit_pending_shortcut();
  void store_shortcut(const std::string& accelerator);
  void stop_shortcut_recording();
  const std::optional<std::string>& recording_key() const { return recording_; }
  const std::optional<std::string>& pending_accelerator() const { return pending_; }

  // The folder choosers of the Storage page.
  void choose_folder(FolderKind folder);
  void store_chosen_folder(const std::optional<std::filesystem::path>& chosen, FolderKind folder,
                           const std::string& captured);
  bool folder_chooser_open() const { return chooser_open_; }
  void set_folder_chooser(FolderChooser chooser) { folder_chooser_ = std::move(chooser); }

  // Devices: pickers and the two tests.
  void ensure_devices_loaded();
  void store_devices(daemon::MediaDeviceLists lists);
  void select_device(bool camera, const std::optional<std::string>& value);
  void toggle_mic_test();
  void toggle_camera_preview();
  const std::optional<daemon::MediaDeviceLists>& devices() const { return devices_; }
  bool devices_loading() const { return devices_loading_; }

  // The Cloud page's connection test; the page redraws as it goes.
  ConnectionTestRun& connection_test() { return *connection_test_; }

  // About: the update buttons.
  void check_for_updates();
  void set_release_check(update::ReleaseCheckJob check) { release_check_ = std::move(check); }
  void download_update();
  void install_update();
  // The update flow changed the status: draw the About page again.
  void update_status_changed() override;

  // The text input kept for a key (created on first use).
  QLineEdit* text_input(const std::string& key, const QString& initial);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class RowBuilder;

  // The window's frame: sidebar, title strip and the content's scroll area.
  void build_frame();
  // After an appearance change: the frame again in the new palette.
  void restyle();
  QWidget* build_sidebar();
  QWidget* build_nav_item(SettingsPage page);
  QWidget* build_search_results(const QString& query);
  QWidget* build_page(SettingsPage page);
  // The field or control that had the focus in the body before a render.
  struct KeptFocus {
    QPointer<QLineEdit> input;  // a kept text input, with its caret and selection
    int cursor = 0;
    int anchor = 0;
    QString control_id;  // else the id of a control the render builds again
  };
  KeptFocus release_focus();
  void restore_focus(const KeptFocus& kept);
  void refresh_working_copy();
  void update_nav_selection();
  void drop_text_input(const std::string& key);

  state::AppContext& context_;
  SettingsPage page_;
  config::SettingsConfig working_;
  QLineEdit* search_ = nullptr;
  QLineEdit* shortcut_search_ = nullptr;
  QWidget* search_clear_ = nullptr;
  QScrollArea* body_ = nullptr;
  QWidget* input_holder_ = nullptr;  // keeps text inputs alive between renders
  std::map<std::string, QPointer<QLineEdit>> inputs_;
  std::map<SettingsPage, primitives::KitButton*> nav_buttons_;
  bool render_pending_ = false;
  bool render_after_popup_ = false;  // a render waits for an open list to close

  std::set<std::string> expanded_;
  std::optional<std::string> recording_;
  std::optional<std::string> pending_;

  bool chooser_open_ = false;
  FolderChooser folder_chooser_;

  std::optional<daemon::MediaDeviceLists> devices_;
  bool devices_loading_ = false;

  ConnectionTestRun* connection_test_ = nullptr;  // a child of the window
  update::ReleaseCheckJob release_check_ = update::current_version;
};

// The process-wide state of the Devices page's microphone test.
float mic_level();
// The daemon listener of the microphone test: stores "media-devices:mic-level"
// levels, clamped to 0..1, while the test runs.
void on_mic_level(const std::string& event, const json::Json& data);

}  // namespace marvokel::settings
