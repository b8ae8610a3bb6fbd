// The shortcut recorder: a click on a shortcut row arms it, the next
// keystroke in the window becomes the row's value.
#include <QKeyEvent>
#include <QLineEdit>

#include "app/system/hotkeys/HotKeys.h"
#include "app/windows/settings/SettingsWindow.h"

namespace marvokel::settings {

void SettingsWindow::start_shortcut_recording(std::string_view key) {
  // A combination the app holds globally would go to its grab, not here.
  if (!recording_) hotkeys::suspend_shortcuts(context_, true);
  recording_ = std::string(key);
  setFocus(Qt::OtherFocusReason);
  request_render();
}

bool SettingsWindow::record_shortcut_key(const hotkeys::Keystroke& keystroke) {
  if (!recording_) {
    if (keystroke.key == "f" && (keystroke.control || keystroke.platform)) {
      search_->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
    return false;
  }
  const auto catalogue = build_catalogue();
  const SettingDescriptor* entry = find_entry(catalogue, *recording_);
  const auto* control = entry ? std::get_if<ShortcutControl>(&entry->control) : nullptr;
  const bool single_key = control && control->single_key;
  if (keystroke.key == "escape") {
    stop_shortcut_recording();
  } else if (keystroke.key == "backspace") {
    store_shortcut(std::string());
  } else if (auto accelerator = hotkeys::format_shortcut(keystroke, single_key)) {
    if (single_key) store_shortcut(*accelerator);
    else pending_ = std::move(*accelerator);  // stored when a key is released
  }
  return true;
}

bool SettingsWindow::commit_pending_shortcut() {
  if (!recording_ || !pending_) return false;
  const std::string accelerator = std::move(*pending_);
  pending_.reset();
  store_shortcut(accelerator);
  return true;
}

void SettingsWindow::store_shortcut(const std::string& accelerator) {
  if (!recording_) return;
  const auto catalogue = build_catalogue();
  const SettingDescriptor* entry = find_entry(catalogue, *recording_);
  const auto* control = entry ? std::get_if<ShortcutControl>(&entry->control) : nullptr;
  if (!control) return;
  change([&](config::SettingsConfig& s) { control->set(s, accelerator); });
  stop_shortcut_recording();
}

void SettingsWindow::stop_shortcut_recording() {
  if (recording_) hotkeys::suspend_shortcuts(context_, false);
  recording_.reset();
  pending_.reset();
  request_render();
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::Hide && render_after_popup_ && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->windowType() == Qt::Popup) {
    render_after_popup_ = false;
    request_render();
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::KeyPress) return record_shortcut_key(hotkeys::keystroke_of(*key));
  if (key->isAutoRepeat()) return recording_.has_value();
  return commit_pending_shortcut();
}

}  // namespace marvokel::settings
