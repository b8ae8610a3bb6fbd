#include "app/main/AppMain.h"

#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

#include "app/config/ConfigDir.h"
#include "app/intents/Intents.h"
#include "app/main/CommandLine.h"
#include "app/main/Launch.h"
#include "app/state/AppContext.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/system/native/EndSignals.h"
#include "app/system/single_instance/SingleInstance.h"
#include "app/util/JobPool.h"
#include "common/os/PrivateFiles.h"

namespace marvokel::app {

namespace {

// How long the end of the program waits for jobs still running.
constexpr int kExitJobWait = 5000;  // milliseconds

}  // namespace

int app_main(int argc, char** argv) {
  // Captures, thumbnails, settings with credentials: nothing this process or
  // its children make is for other users, whatever umask it was started with.
  os::keep_new_files_private();
  memory::limit_malloc_heaps();
  // Before any other thread or window: a second instance hands its command
  // line to the running one and ends here.
  const std::vector<std::string> raw_arguments(argv, argv + argc);
  if (const auto status = main::answer_informational(raw_arguments)) return *status;
  auto claim = single_instance::claim_instance(raw_arguments, config::config_dir());
  if (!claim.primary) return claim.exit_status;

  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Marvokel"));
  // The app lives in the tray: closing its last window does not end it.
  application.setQuitOnLastWindowClosed(false);

  // Qt has taken its own options (-platform, -display, ...) out of argv.
  const std::vector<std::string> arguments(argv, argv + argc);

  state::AppContext context;
  install_shell_actions(context);
  // A session that ends sends SIGTERM: the app ends as a quit does, so a
  // recording under way is stopped and handed over first.
  const auto end_signals = native::EndSignals::install([&context](int) { intents::quit(context); });
  QTimer::singleShot(0, &application, [&context, &arguments, &claim] {
    if (const auto status = on_launch(context, arguments, std::move(claim.primary->commands)))
      QCoreApplication::exit(*status);
  });
  const int status = application.exec();
  // Jobs still on the pool post back to the context as they end; the daemon
  // is gone by now, so they end soon.
  util::job_pool()->waitForDone(kExitJobWait);
  return status;
}

}  // namespace marvokel::app
