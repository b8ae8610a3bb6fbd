#include "app/main/AppMain.h"

#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

#include "app/main/Launch.h"
#include "app/state/AppContext.h"

namespace marvokel::app {

int app_main(int argc, char** argv) {
  // Single instance: the lock "marvokel-app.lock" in config::config_dir()
  // is taken here (a second instance hands its command line over and exits
  // 0), then the private socket opens with its server thread.

  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("Marvokel"));
  // The app lives in the tray: closing its last window does not end it.
  application.setQuitOnLastWindowClosed(false);

  // Qt has taken its own options (-platform, -display, ...) out of argv.
  const std::vector<std::string> arguments(argv, argv + argc);

  state::AppContext context;
  install_shell_actions(context);
  QTimer::singleShot(0, &application, [&context, &arguments] {
    if (const auto status = on_launch(context, arguments)) QCoreApplication::exit(*status);
  });
  return application.exec();
}

}  // namespace marvokel::app
