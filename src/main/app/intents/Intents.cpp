#include "app/intents/Intents.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "app/capture/scroll/ScrollCaptureFlow.h"
#include "app/intents/DesktopIconToggle.h"
#include "app/intents/FilePickers.h"
#include "app/intents/RecordingCaptureSwitch.h"
#include "app/state/AppContext.h"
#include "app/system/Desktop.h"
#include "app/ui/confirmation/TrayHidePrompt.h"
#include "app/windows/history/HistoryOpener.h"

namespace marvokel::intents {

void run_intent(state::AppContext& context, IntentCode code, std::optional<Anchor> anchor) {
  switch (code) {
    case IntentCode::Quit: return quit(context);
    case IntentCode::HideTrayIcon: confirmation::open_tray_hide_prompt(context); return;
    case IntentCode::ToggleDesktopIcons: return toggle_desktop_icons(context);
    case IntentCode::OpenIssues: return desktop::open_url(MARVOKEL_ISSUES_URL);
    case IntentCode::History: return history_window::open_history(context, anchor);
    case IntentCode::ScrollCapture: return scroll::begin_scroll_capture(context);
    case IntentCode::Pin:
    case IntentCode::OpenInEditor:
    case IntentCode::OpenInVideoEditor: return open_file_picker(context, code);
    default: log_unavailable(intent_id(code));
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
  QThreadPool::globalInstance()->start([client = std::move(client), terminate = std::move(terminate)] {
    if (client) client->shutdown();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [terminate] {
          if (terminate) terminate();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace marvokel::intents
