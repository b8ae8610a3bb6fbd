#include "daemon/DaemonMain.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>

#include "common/protocol/WireRecords.h"
#include "daemon/ModuleRegistry.h"
#include "daemon/Output.h"
#include "daemon/Router.h"
#include "daemon/StdinReader.h"

namespace marvokel::daemon {
namespace {

extern "C" void exitOnSignal(int) { _exit(0); }

// Hands work to the main thread's event loop; FIFO, so requests are handled
// in the order they were read.
template <typename F>
void onMainQueue(F&& work) {
  QMetaObject::invokeMethod(qApp, std::forward<F>(work), Qt::QueuedConnection);
}

}  // namespace

void setupSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = exitOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void runDaemon(int argc, char** argv) {
  QApplication app(argc, argv);
  // No window of its own; panels come and go without ending the process.
  QApplication::setQuitOnLastWindowClosed(false);

  LineWriter& out = standardOutput();
  // Ends the process right after the "quit" answer has been written; no clean-up.
  Router router(out, [] { _exit(0); });
  registerModules(router, out);
  enforceContract(router);

  setupSignalHandlers();

  sendEvent(protocol::Event{"system:ready", json::Json{{"pid", static_cast<std::int64_t>(::getpid())}}}, out);

  StdinReader reader(STDIN_FILENO, {
      .onRequest = [&router](protocol::Request request) {
        onMainQueue([&router, request = std::move(request)] { router.route(request); });
      },
      .onParseError = [&out] {
        onMainQueue([&out] {
          sendResponse(protocol::errorResponse("unknown", "PARSE_ERROR", "Failed to parse request"), out);
        });
      },
      .onEnd = [] { onMainQueue([] { QCoreApplication::quit(); }); },
  });

  QApplication::exec();
  // End of input: everything read has been handled. Work still running on
  // other threads is abandoned, as on every other way out.
  _exit(0);
}

}  // namespace marvokel::daemon
