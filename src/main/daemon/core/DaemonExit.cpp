#include "daemon/core/DaemonExit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <QSocketNotifier>

#include "common/log/Log.h"
#include "common/thread/ThreadName.h"

namespace marvokel::daemon {
namespace {

// The write end of the signal pipe and whether a signal came already: the
// only state a signal handler may touch.
volatile sig_atomic_t signalPipe = -1;
volatile sig_atomic_t signalled = 0;

extern "C" void onTerminationSignal(int) {
  // A second signal while the files are being finished: end now.
  if (signalled) _exit(0);
  signalled = 1;
  const int saved = errno;
  const char byte = 1;
  if (signalPipe >= 0) (void)!::write(signalPipe, &byte, 1);
  errno = saved;
}

}  // namespace

DaemonExit::DaemonExit(std::function<void(std::function<void()>)> finishModules,
                       std::function<void(int)> exitProcess, std::chrono::milliseconds timeLimit)
    : finishModules_(std::move(finishModules)), exitProcess_(std::move(exitProcess)), timeLimit_(timeLimit) {}

DaemonExit::~DaemonExit() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
}

void DaemonExit::watchSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("[daemon] signal pipe");
    return;
  }
  signalPipe = fds[1];
  signalNotifier_ = std::make_unique<QSocketNotifier>(fds[0], QSocketNotifier::Read);
  QObject::connect(signalNotifier_.get(), &QSocketNotifier::activated, [this, fd = fds[0]] {
    char drained[16];
    while (::read(fd, drained, sizeof drained) > 0) {
    }
    begin();
  });

  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void DaemonExit::begin() {
  if (begun_) return;
  begun_ = true;
  watchdog_ = std::thread([this] { keepTimeLimit(); });
  finishModules_([this] { finished(); });
}

void DaemonExit::finished() {
  {
    std::lock_guard lock(mutex_);
    if (done_) return;
    done_ = true;
  }
  wake_.notify_all();
  exitProcess_(0);
}

void DaemonExit::keepTimeLimit() {
  thread::set_current_name("daemon-exit");
  std::unique_lock lock(mutex_);
  if (wake_.wait_for(lock, timeLimit_, [this] { return done_; })) return;
  done_ = true;
  lock.unlock();
  log::warning("daemon", "Modules did not finish in time; exiting anyway");
  exitProcess_(0);
}

}  // namespace marvokel::daemon
