#include "app/system/memory/IdleReclaim.h"


#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "app/state/ActivityFlags.h"
#include "app/state/AppContext.h"
#include "app/state/RecordingPhase.h"
#include "app/system/native/NativeWindow.h"
#include "app/windows/registry/WindowRegistry.h"
#include "platform/Allocator.h"

namespace marvokel::memory {
namespace {

bool tray_menu_open() {
  const auto handle = registry::window_handle(registry::WindowKind::TrayMenu);
  return handle && handle->window() && handle->window()->isVisible();
}

bool other_flow_running() {
  return capture::timer_capture_running().load() || capture::scroll_capture_running().load() ||
         settings_window::mic_test_running().load() || settings_window::camera_preview_shown().load();
}

bool has_open_prewarmed_window(const capture::OverlaySession& session) {
  return std::ranges::any_of(session.prewarmed_windows, [](const auto& window) { return !window.isNull(); });
}

// Open windows that are not prewarmed overlays; the anchor window is one.
// The tray icon's own window is part of the tray, not an open window.
std::size_t other_open_windows(const capture::OverlaySession& session) {
  const auto widgets = QApplication::topLevelWidgets();
  return static_cast<std::size_t>(std::ranges::count_if(widgets, [&](QWidget* widget) {
    return widget->isWindow() && widget->isVisible() && !native::is_tray_icon_window(widget) &&
           std::ranges::none_of(session.prewarmed_windows, [&](const auto& prewarmed) { return prewarmed == widget; });
  }));
}

}  // namespace

void trim_malloc_heap() { platform::returnFreeMemory(); }

void limit_malloc_heaps() { platform::limitAllocatorHeaps(); }

bool reclaim_eligible(state::AppContext& context) {
  if (context.desktop_icons->disabled()) return false;
  if (state::is_recording()) return false;
  if (context.overlay_session.active) return false;
  if (tray_menu_open()) return false;
  if (other_flow_running()) return false;
  return other_open_windows(context.overlay_session) <= 1;
}

void schedule_idle_reclaim(state::AppContext& context) {
  auto& state = context.idle_reclaim;
  if (!context.app_state || state.busy) return;
  const std::uint64_t generation = ++state.generation;
  if (!reclaim_eligible(context)) return;
  QTimer::singleShot(state.delay, state.timers.get(), [&context, generation] { reclaim_task(context, generation); });
}

void reclaim_task(state::AppContext& context, std::uint64_t generation) {
  auto& state = context.idle_reclaim;
  if (state.generation != generation || !reclaim_eligible(context)) return;
  if (state.hooks.clear_preview_caches) state.hooks.clear_preview_caches();
  auto& session = context.overlay_session;
  if (has_open_prewarmed_window(session)) {
    // Their window surfaces are large. Closing them must not schedule again.
    state.busy = true;
    for (const auto& window : std::exchange(session.prewarmed_windows, {})) {
      if (!window) continue;
      window->close();
      // Closing a hidden window frees nothing: its surfaces and pictures go
      // with the widget, and now, so that the release below finds them freed
      // (a picture's pixels go back to the grabs' keep when it is dropped).
      delete window.data();
    }
    if (state.hooks.open_prewarmed_overlay) state.hooks.open_prewarmed_overlay();
    state.busy = false;
  }
  if (state.hooks.release_free_memory) state.hooks.release_free_memory();
}

}  // namespace marvokel::memory
