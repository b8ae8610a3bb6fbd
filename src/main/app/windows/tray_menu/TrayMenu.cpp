#include "app/windows/tray_menu/TrayMenu.h"

#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <mutex>

#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/state/ApplySettings.h"
#include "app/state/RecordingPhase.h"
#include "app/system/native/NativeWindow.h"
#include "app/system/native/Screens.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/tray_menu/TrayMenuPlacement.h"
#include "app/windows/tray_menu/TrayMenuRows.h"

namespace marvokel::tray_menu {
namespace {

using Clock = std::chrono::steady_clock;
using intents::IntentCode;

// When an active menu last closed through losing the focus.
struct LastDismissal {
  std::mutex mutex;
  std::optional<Clock::time_point> at;  // guarded by mutex
};

LastDismissal& last_dismissal() {
  static LastDismissal instance;
  return instance;
}

bool within_reopen_guard(std::chrono::milliseconds guard) {
  auto& last = last_dismissal();
  std::lock_guard lock(last.mutex);
  return last.at && Clock::now() - *last.at < guard;
}

state::ShellSnapshot snapshot_of(state::AppContext& context) {
  config::SettingsConfig settings;
  if (context.app_state && context.app_state->settings) settings = context.app_state->settings->store()->snapshot();
  return state::current_snapshot(context, settings);
}

void run_row(state::AppContext& context, const QPointer<TrayMenuWindow>& window, IntentCode intent,
             const std::optional<intents::Anchor>& anchor) {
  if (!runs_after_close(intent)) {
    if (context.actions.run_intent) context.actions.run_intent(intent, anchor);
    return;
  }
  // The capture must not see the menu: it runs once the screen no longer
  // shows it, which a compositing manager draws a moment after the menu went.
  native::hide_until_off_screen(window, context.continuations.get(), [&context, intent, anchor] {
    if (context.actions.run_intent) context.actions.run_intent(intent, anchor);
  });
  if (window) window->close_now();
}

}  // namespace

bool runs_after_close(IntentCode intent) {
  switch (intent) {
    case IntentCode::AllInOne:
    case IntentCode::CaptureScreen:
    case IntentCode::CaptureArea:
    case IntentCode::CaptureWindow:
    case IntentCode::ScrollCapture:
    case IntentCode::CaptureText:
    case IntentCode::ScanQrCode:
    case IntentCode::TimerCapture:
    case IntentCode::RecordScreen:
    case IntentCode::RecordArea:
    case IntentCode::RecordWindow: return true;
    default: return false;
  }
}

void open_tray_menu(const std::optional<intents::Anchor>& anchor, state::AppContext& context,
                    const TrayMenuTimings& timings) {
  if (within_reopen_guard(timings.reopen_guard)) return;
  if (state::is_recording()) {
    // While recording the icon is the stop button.
    if (context.actions.run_intent) context.actions.run_intent(IntentCode::StopRecording, anchor);
    return;
  }
  if (const auto open = registry::window_handle(registry::WindowKind::TrayMenu)) {
    if (auto* menu = open->view<TrayMenuWindow>()) menu->dismiss();
    return;
  }

  const theme::ThemeProvider* provider = context.theme.provider();
  if (!provider) return;  // no theme yet: the menu cannot be drawn

  const auto rows = build_rows(snapshot_of(context), context.update_state->tray_summary());
  auto window_cell = std::make_shared<QPointer<TrayMenuWindow>>();
  std::vector<menu::MenuItem> items;
  for (const auto& row : rows) {
    const auto* item = std::get_if<MenuItem>(&row);
    if (!item) {
      items.push_back(menu::MenuItem::separator());
      continue;
    }
    menu::MenuItem entry;
    entry.label = item->label;
    entry.icon = std::string(item->icon);
    entry.disabled = !item->enabled;
    if (item->shortcut) {
      if (auto hint = shortcut_hint(*item->shortcut); !hint.empty()) entry.shortcut_hint = std::move(hint);
    }
    entry.action = [&context, window_cell, intent = item->intent, anchor] {
      run_row(context, *window_cell, intent, anchor);
    };
    items.push_back(std::move(entry));
  }

  const float content_height = menu_height(rows);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRectF fallback = screen ? QRectF(screen->geometry()) : QRectF(0, 0, kMenuWidth, content_height);
  const std::optional<QRectF> anchor_rect = anchor ? std::optional(anchor->rect) : std::nullopt;
  const MenuPlacement placement = place_menu(anchor_rect, content_height, native::displays(), fallback);

  TrayMenuWindow::Hooks hooks;
  hooks.quitting = [&context] { return state::quitting(context); };
  hooks.focus_lost = [] {
    auto& last = last_dismissal();
    std::lock_guard lock(last.mutex);
    last.at = Clock::now();
  };
  auto* window = new TrayMenuWindow(items, static_cast<int>(placement.max_height), *provider, timings, std::move(hooks));
  *window_cell = window;
  window->setGeometry(placement.bounds.toRect());
  native::set_window_style(window);
  registry::register_window(registry::WindowKind::TrayMenu, window);
  native::set_window_visible(window, true);
}

}  // namespace marvokel::tray_menu
