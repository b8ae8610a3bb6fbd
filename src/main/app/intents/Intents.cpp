#include "app/editor/open/ClipboardImage.h"
#include "app/intents/Intents.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include "app/capture/flows/CaptureDisplays.h"
#include "app/capture/flows/CaptureEntries.h"
#include "app/capture/flows/ModeFlows.h"
#include "app/capture/IconJobs.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/capture/overlay/SelectionHandoff.h"
#include "app/capture/scroll/ScrollCaptureFlow.h"
#include "app/capture/timer/TimerFlag.h"
#include "app/intents/DesktopIconToggle.h"
#include "app/intents/FilePickers.h"
#include "app/intents/RecordingCaptureSwitch.h"
#include "app/recording/RecordingControl.h"
#include "app/recording/RecordingShell.h"
#include "app/state/AppContext.h"
#include "app/state/RecordingPhase.h"
#include "app/system/Desktop.h"
#include "app/system/Notification.h"
#include "app/system/native/NativeWindow.h"
#include "app/ui/confirmation/TrayHidePrompt.h"
#include "app/windows/history/HistoryOpener.h"
#include "app/windows/registry/WindowRegistry.h"
#include "app/windows/settings/SettingsWindow.h"
#include "app/util/JobPool.h"
#include "common/log/Log.h"

namespace marvokel::intents {
namespace {

// What every capture intent does before its entry; false when the intent
// goes no further.
bool prepare_capture(state::AppContext& context, IntentCode code) {
  // The tray menu must not show in the capture.
  if (const auto tray = registry::remove_window(registry::WindowKind::TrayMenu); tray && tray->window()) {
    native::set_animation_behavior(tray->window());
    native::hide_window(tray->window());
  }
  if (context.recording_switch.busy) {
    context.recording_switch.target = code;  // runs once the switch is done
    return false;
  }
  if (state::is_recording()) return true;
  const bool closed = recording::RecordingControl::close_idle_panel(context, true);
  if (closed) recording::capture_end_overlay_session(context);
  if (begin_recording_switch(code, context)) return false;
  if (closed) recording::sync_shell(context);
  return true;
}

// The recording entry: a target to record, chosen in an overlay (area,
// window, or a display when there are several) or the only display.
void begin_recording(state::AppContext& context, IntentCode code) {
  if (state::is_recording()) return;
  log::info("recorder", "{}: opening the target selection", intent_id(code));
  if (code == IntentCode::RecordArea) return capture::begin_area_capture(context, capture::OverlayPurpose::Recording);
  if (code == IntentCode::RecordWindow)
    return capture::begin_window_capture(context, capture::OverlayPurpose::Recording);
  if (capture::desktop_icons_closing(*context.desktop_icons) || capture::selection_pending(context)) return;
  const auto displays = capture::list_displays();
  if (displays.empty()) {
    notification::notify_static("Recording failed", "No display available");
    return;
  }
  // The previous session ends first; its frozen screen is released before
  // the panel opens (nothing here freezes or hides icons).
  const auto previous = capture::take_overlay_session(context);
  const capture::CaptureModeArgs args{previous, false, "Recording failed", {}};
  if (displays.size() > 1) return capture::start_recording_display_pick_mode(context, args, displays);
  capture::start_display_recording_mode(context, args, displays.front());
}

void run_capture(state::AppContext& context, IntentCode code) {
  if (!prepare_capture(context, code)) return;
  switch (code) {
    case IntentCode::AllInOne: return capture::begin_all_in_one_capture(context);
    case IntentCode::CaptureScreen: return capture::begin_screen_capture(context);
    case IntentCode::CaptureArea: return capture::begin_area_capture(context, capture::OverlayPurpose::Screenshot);
    case IntentCode::CaptureWindow:
      return capture::begin_window_capture(context, capture::OverlayPurpose::Screenshot);
    case IntentCode::CaptureText:
      return capture::begin_area_capture(context, capture::OverlayPurpose::TextRecognition);
    case IntentCode::ScanQrCode: return capture::begin_area_capture(context, capture::OverlayPurpose::QrCode);
    case IntentCode::TimerCapture:
      if (capture::timer_capture_active()) return;  // one timer capture at a time
      return capture::begin_area_capture(context, capture::OverlayPurpose::Timer);
    case IntentCode::ScrollCapture: return scroll::begin_scroll_capture(context);
    case IntentCode::RecordScreen:
    case IntentCode::RecordArea:
    case IntentCode::RecordWindow: return begin_recording(context, code);
    default: log_unhandled(intent_id(code));
  }
}

}  // namespace

void run_intent(state::AppContext& context, IntentCode code, std::optional<Anchor> anchor) {
  switch (code) {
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
    case IntentCode::RecordWindow: return run_capture(context, code);
    case IntentCode::StopRecording:
      if (auto* panel = recording::RecordingControl::find_open(); panel && state::is_recording()) {
        panel->stop_recording(false);
      } else {
        log::info("recorder", "stop-recording: no recording is running");
      }
      return;
    case IntentCode::Quit: return quit(context);
    case IntentCode::HideTrayIcon: confirmation::open_tray_hide_prompt(context); return;
    case IntentCode::ToggleDesktopIcons: return toggle_desktop_icons(context);
    case IntentCode::OpenIssues: return desktop::open_url(MARVOKEL_ISSUES_URL);
    case IntentCode::OpenSettings: return settings::SettingsWindow::open(context, settings_page::SettingsPage::General);
    case IntentCode::OpenAbout: return settings::SettingsWindow::open(context, settings_page::SettingsPage::About);
    case IntentCode::History: return history_window::open_history(context, anchor);
    case IntentCode::OpenClipboardInEditor: return open::open_clipboard_in_editor(context);
    case IntentCode::Pin:
    case IntentCode::OpenInEditor:
    case IntentCode::OpenInVideoEditor: return open_file_picker(context, code);
    default: log_unhandled(intent_id(code));
  }
}

void quit(state::AppContext& context) {
  if (!context.desktop_icons->request_quit()) return;
  capture::take_session_flag(context);
  if (context.actions.end_overlay_session) context.actions.end_overlay_session();

  std::shared_ptr<daemon::DaemonClient> client = state::handles(context).daemon;
  auto terminate = context.actions.terminate;
  // The client's shutdown shows hidden desktop icons again and saves changed
  // settings before the daemon hears "quit".
  auto shut_down = [client = std::move(client), terminate = std::move(terminate)] {
    util::job_pool()->start([client, terminate] {
      if (client) client->shutdown();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [terminate] {
            if (terminate) terminate();
          },
          Qt::QueuedConnection);
    });
  };
  auto* panel = recording::RecordingControl::find_open();
  if (!panel || !panel->recording()) return shut_down();
  // A running recording is stopped and handed over (history, project) before
  // the daemon hears "quit"; a stop that hangs holds the quit up only so long.
  auto once = std::make_shared<bool>(false);
  auto go_on = [once, shut_down] {
    if (std::exchange(*once, true)) return;
    shut_down();
  };
  QTimer::singleShot(recording::kQuitStopLimit, context.continuations.get(), go_on);
  panel->stop_for_quit(go_on);
}

}  // namespace marvokel::intents
