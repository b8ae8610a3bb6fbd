#include "daemon/core/DaemonMain.h"

#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "common/files/PrivateTemp.h"
#include "common/os/PrivateFiles.h"
#include "common/protocol/WireRecords.h"
#include "daemon/core/DaemonExit.h"
#include "daemon/core/ModuleRegistry.h"
#include "daemon/capture/PngTemporaries.h"
#include "daemon/core/Output.h"
#include "daemon/core/Router.h"
#include "daemon/core/StdinReader.h"
#include "platform/Allocator.h"
#include "platform/ScreenGrab.h"

namespace marvokel::daemon {
namespace {

// Hands work to the main thread's event loop; FIFO, so requests are handled
// in the order they were read.
template <typename F>
void onMainQueue(F&& work) {
  QMetaObject::invokeMethod(qApp, std::forward<F>(work), Qt::QueuedConnection);
}

// How long after the last request the daemon counts as idle: captures taken
// a few seconds apart still find everything warm (a cold freeze grabs some
// 20 ms slower), and the daemon is lean again well within a minute.
constexpr std::chrono::seconds kIdleDelay{20};

// What grabs and modules keep for the next capture (a full screen's pixels,
// shared memory, window surfaces) helps captures that follow one another;
// between them, in the tray for hours, it is memory held for nothing. Let go
// once no request has come for a while, with the allocator's free pages.
void releaseIdleMemory(Router& router) {
  router.releaseIdleMemory();
  platform::releaseKeptGrabMemory();
  platform::returnFreeMemory();
}

constexpr std::string_view kUsage =
    "Usage: marvokel-daemon\n"
    "\n"
    "The capture daemon of Marvokel. marvokel-app starts it and sends it one JSON\n"
    "request per line on standard input; it answers, and reports events, one JSON\n"
    "line each on standard output. It is not meant to be started by hand.\n"
    "\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n";

}  // namespace

std::optional<int> answerInformational(int argc, char** argv, std::string_view version) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    fmt::print(stdout, "{}", kUsage);
  } else if (first == "--version") {
    fmt::print(stdout, "marvokel-daemon {}\n", version);
  } else {
    return std::nullopt;
  }
  std::fflush(stdout);
  return 0;
}

void runDaemon(int argc, char** argv) {
  os::keep_new_files_private();
  platform::limitAllocatorHeaps();
  // Beside the start: the first freeze then grabs as quickly as later ones.
  const std::jthread grabsReady = platform::startGrabWarmUp();
  QApplication app(argc, argv);
  // No window of its own; panels come and go without ending the process.
  QApplication::setQuitOnLastWindowClosed(false);

  LineWriter& out = standardOutput();
  Router* routes = nullptr;
  // Every way out finishes what the modules write, then ends with status 0.
  DaemonExit ending([&routes](std::function<void()> done) { routes->finishModules(std::move(done)); },
                    [](int status) { _exit(status); });
  Router router(out, [&ending] { ending.begin(); });
  routes = &router;
  registerModules(router, out);
  enforceContract(router);

  ending.watchSignals();

  // Captures are written into the app's private temporary folder; what an
  // earlier daemon left there when it crashed between writing and renaming
  // goes before the first capture (a few names to look at, no wait).
  if (files::private_temp_dir_is_shared()) {
    if (const auto folder = files::private_temp_dir()) removeLeftoverPngTemporaries(*folder);
  }

  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(kIdleDelay);
  QObject::connect(&idle, &QTimer::timeout, [&router] { releaseIdleMemory(router); });
  idle.start();

  sendEvent(protocol::Event{"system:ready", json::Json{{"pid", static_cast<std::int64_t>(::getpid())}}}, out);

  // Once the end has begun, later lines are not handled.
  StdinReader reader(STDIN_FILENO, {
      .onRequest = [&router, &ending, &idle](protocol::Request request) {
        onMainQueue([&router, &ending, &idle, request = std::move(request)] {
          if (ending.begun()) return;
          idle.start();
          router.route(request);
        });
      },
      .onRejected = [&out, &ending] {
        onMainQueue([&out, &ending] {
          if (!ending.begun()) sendResponse(protocol::parseErrorResponse(), out);
        });
      },
      .onEnd = [&ending] { onMainQueue([&ending] { ending.begin(); }); },
  });

  QApplication::exec();
  // The loop only ends through the exit above; should it return anyway, the
  // process ends without running destructors that other threads may still need.
  _exit(0);
}

}  // namespace marvokel::daemon
