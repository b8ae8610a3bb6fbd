#include "app/intents/Intents.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "app/state/AppContext.h"
#include "app/ui/confirmation/TrayHidePrompt.h"

namespace marvokel::intents {

void run_intent(state::AppContext& context, IntentCode code, std::optional<Anchor>) {
  if (code == IntentCode::Quit) return quit(context);
  if (code == IntentCode::HideTrayIcon) {
    confirmation::open_tray_hide_prompt(context);
    return;
  }
  log_unavailable(intent_id(code));
}

void quit(state::AppContext& context) {
  {
    std::lock_guard lock(context.quit.mutex);
    if (context.quit.quitting) return;
    context.quit.quitting = true;
  }
  // The capture session ends here once the capture workflow exists.

  std::shared_ptr<daemon::DaemonClient> client = context.app_state ? context.app_state->daemon : nullptr;
  auto terminate = context.actions.terminate;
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
