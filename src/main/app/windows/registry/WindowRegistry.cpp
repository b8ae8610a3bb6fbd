#include "app/windows/registry/WindowRegistry.h"

namespace marvokel::registry {

void WindowRegistry::register_window(WindowKind kind, QWidget* window) {
  windows_.insert_or_assign(kind, WindowHandle(window));
}

QWidget* WindowRegistry::live_window(WindowKind kind) {
  const auto entry = windows_.find(kind);
  if (entry == windows_.end()) return nullptr;
  QWidget* window = entry->second.window();
  // A window destroyed without unregistering leaves a stale entry behind.
  if (!window) windows_.erase(entry);
  return window;
}

bool WindowRegistry::focus_window(WindowKind kind) {
  QWidget* window = live_window(kind);
  if (!window) return false;
  if (window->isMinimized()) {
    window->showNormal();
  } else {
    window->show();
  }
  window->raise();
  window->activateWindow();
  return true;
}

std::optional<WindowHandle> WindowRegistry::window_handle(WindowKind kind) {
  if (!live_window(kind)) return std::nullopt;
  return windows_.at(kind);
}

bool WindowRegistry::is_open(WindowKind kind) { return live_window(kind) != nullptr; }

std::optional<WindowHandle> WindowRegistry::remove_window(WindowKind kind) {
  const auto entry = windows_.find(kind);
  if (entry == windows_.end()) return std::nullopt;
  WindowHandle removed = entry->second;
  windows_.erase(entry);
  return removed;
}

void WindowRegistry::close_window(WindowKind kind) {
  if (auto removed = remove_window(kind); removed && removed->alive()) removed->window()->close();
}

bool WindowRegistry::refresh_recording_control() {
  auto handle = window_handle(WindowKind::RecordingControl);
  if (!handle) return false;
  auto* panel = handle->view<RecordingControlView>();
  if (!panel || panel->refresh_suppressed()) return false;
  panel->refresh();
  return true;
}

WindowRegistry& registry() {
  static WindowRegistry instance;
  return instance;
}

void register_window(WindowKind kind, QWidget* window) { registry().register_window(kind, window); }
bool focus_window(WindowKind kind) { return registry().focus_window(kind); }
std::optional<WindowHandle> window_handle(WindowKind kind) { return registry().window_handle(kind); }
bool is_open(WindowKind kind) { return registry().is_open(kind); }
std::optional<WindowHandle> remove_window(WindowKind kind) { return registry().remove_window(kind); }
void close_window(WindowKind kind) { registry().close_window(kind); }
bool refresh_recording_control() { return registry().refresh_recording_control(); }

}  // namespace marvokel::registry
