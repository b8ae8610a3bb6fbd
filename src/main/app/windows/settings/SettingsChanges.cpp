// The change handlers of the settings window: every control's edit goes
// through change_settings, which stores it, wakes the settings writer and
// brings the running app up to date.
#include <QLineEdit>

#include <fmt/format.h>

#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/theme/Appearance.h"
#include "app/theme/Theme.h"
#include "app/windows/preview/CapturePreviewWindow.h"
#include "app/windows/settings/SettingsWindow.h"

namespace marvokel::settings {
namespace {

// What change_settings compares before and after an edit.
struct Watched {
  std::string mode;
  std::string theme;
  std::string corner;
  config::EditorShortcuts editor_keys;
  std::string upload_key;

  explicit Watched(const config::SettingsConfig& s)
      : mode(s.appearance.mode),
        theme(s.appearance.theme),
        corner(s.preview.corner),
        editor_keys(s.shortcuts.editor),
        upload_key(s.shortcuts.editor_actions.upload_to_cloud) {}
};

template <typename Control>
const Control* control_of(const SettingDescriptor& entry) {
  return std::get_if<Control>(&entry.control);
}

}  // namespace

void SettingsWindow::change_settings(const std::function<void(config::SettingsConfig&)>& mutation) {
  if (!context_.app_state || !context_.app_state->settings) return;
  auto& store = *context_.app_state->settings->store();
  refresh_working_copy();
  const Watched before(working_);
  // The store counts every change (even one that alters nothing) and wakes
  // the "config-writer" thread once its lock is released.
  store.update(mutation);
  refresh_working_copy();
  state::apply_settings(context_);

  const Watched after(working_);
  if (after.corner != before.corner) preview::CapturePreviewWindow::refresh_placement(context_);
  if (after.editor_keys != before.editor_keys || after.upload_key != before.upload_key) {
    if (context_.actions.rebind_editor_keys) context_.actions.rebind_editor_keys();
  }
  if (after.mode != before.mode || after.theme != before.theme) {
    const auto dark = theme::system_is_dark(theme::parse_mode(after.mode));
    theme::reinstall(context_.theme, dark, after.theme);
  }
  request_render();
}

void SettingsWindow::toggle_setting(const SettingDescriptor& entry, bool on) {
  const auto* toggle = control_of<ToggleControl>(entry);
  if (!toggle) return;
  if (on && entry.key == "screenshot.hideDesktopIcons" && !context_.permissions->accessibility_trusted()) {
    // The switch stays off; the system's own prompt is all the user sees.
    context_.permissions->prompt_for_accessibility();
    request_render();
    return;
  }
  change_settings([&](config::SettingsConfig& s) { toggle->set(s, on); });
}

void SettingsWindow::select_setting(const SettingDescriptor& entry, const std::optional<std::string>& value) {
  const auto* select = control_of<SelectControl>(entry);
  if (!select || !value) return;
  change_settings([&](config::SettingsConfig& s) { select->set(s, *value); });
}

void SettingsWindow::slide_setting(const SettingDescriptor& entry, double value) {
  const auto* number = control_of<NumberControl>(entry);
  if (!number) return;
  const double snapped = number->step > 0 ? round_half_away(value / number->step) * number->step : value;
  change_settings([&](config::SettingsConfig& s) { number->set(s, snapped); });
}

void SettingsWindow::edit_text_setting(const SettingDescriptor& entry, const std::string& text) {
  const auto* field = control_of<TextControl>(entry);
  if (!field) return;
  change_settings([&](config::SettingsConfig& s) { field->set(s, text); });
}

void SettingsWindow::edit_naming_pattern(const std::string& text) {
  change_settings([&](config::SettingsConfig& s) { s.storage.naming_pattern = text; });
}

void SettingsWindow::insert_naming_token(std::string_view token) {
  change_settings([&](config::SettingsConfig& s) { s.storage.naming_pattern += token; });
  text_input("storage.namingPattern", {})->setText(QString::fromStdString(working_.storage.naming_pattern));
}

void SettingsWindow::reset_naming_pattern() {
  change_settings([](config::SettingsConfig& s) { s.storage.naming_pattern = std::string(config::kDefaultNamingPattern); });
  text_input("storage.namingPattern", {})->setText(QString::fromStdString(working_.storage.naming_pattern));
}

void SettingsWindow::reset_folder(FolderKind folder) {
  change_settings([folder](config::SettingsConfig& s) {
    (folder == FolderKind::Screenshots ? s.storage.screenshots_path : s.storage.recordings_path).clear();
  });
}

void SettingsWindow::add_rest_header() {
  change_settings([](config::SettingsConfig& s) { s.cloud.rest.headers.push_back({}); });
}

void SettingsWindow::remove_rest_header(std::size_t index) {
  // Inputs are kept by index: the ones from here on show other headers now.
  const std::size_t count = working_.cloud.rest.headers.size();
  for (std::size_t i = index; i < std::max(count, index + 1); ++i) {
    drop_text_input(fmt::format("cloud.rest.headers.{}.key", i));
    drop_text_input(fmt::format("cloud.rest.headers.{}.value", i));
  }
  change_settings([index](config::SettingsConfig& s) {
    auto& headers = s.cloud.rest.headers;
    if (index < headers.size()) headers.erase(headers.begin() + static_cast<std::ptrdiff_t>(index));
  });
}

void SettingsWindow::edit_rest_header_key(std::size_t index, const std::string& text) {
  change_settings([&](config::SettingsConfig& s) {
    if (index < s.cloud.rest.headers.size()) s.cloud.rest.headers[index].key = text;
  });
}

void SettingsWindow::edit_rest_header_value(std::size_t index, const std::string& text) {
  change_settings([&](config::SettingsConfig& s) {
    if (index < s.cloud.rest.headers.size()) s.cloud.rest.headers[index].value = text;
  });
}

void SettingsWindow::clear_shortcut(const SettingDescriptor& entry) {
  const auto* shortcut = control_of<ShortcutControl>(entry);
  if (!shortcut) return;
  change_settings([&](config::SettingsConfig& s) { shortcut->set(s, std::string()); });
}

void SettingsWindow::set_camera_mirror(bool on) {
  change_settings([on](config::SettingsConfig& s) { s.recording.camera.flipped = on; });
}

void SettingsWindow::toggle_naming_tokens() {
  constexpr std::string_view kTokensKey = "storage.namingPattern.tokens";
  if (const auto found = expanded_.find(std::string(kTokensKey)); found != expanded_.end()) expanded_.erase(found);
  else expanded_.insert(std::string(kTokensKey));
  request_render();
}

bool SettingsWindow::naming_tokens_shown() const { return expanded_.contains("storage.namingPattern.tokens"); }

}  // namespace marvokel::settings
