#include "app/system/native/EndSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include <QSocketNotifier>

namespace marvokel::native {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's write end for the handler, -1 when no watcher is installed. A
// handler can reach nothing but such a value.
std::atomic<int> handler_pipe{-1};

void on_end_signal(int signal) {
  const int saved = errno;
  const int fd = handler_pipe.load();
  if (fd >= 0) {
    const auto number = static_cast<std::uint8_t>(signal);
    // A full pipe already holds a wake-up; nothing else to do in a handler.
    (void)!::write(fd, &number, 1);
  }
  errno = saved;
}

}  // namespace

std::unique_ptr<EndSignals> EndSignals::install(std::function<void(int signal)> ended) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  int expected = -1;
  if (!handler_pipe.compare_exchange_strong(expected, ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    return nullptr;
  }
  std::unique_ptr<EndSignals> watcher(new EndSignals(ends[0], ends[1], std::move(ended)));
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
  return watcher;
}

EndSignals::EndSignals(int read_end, int write_end, std::function<void(int)> ended)
    : read_end_(read_end), write_end_(write_end), ended_(std::move(ended)) {
  auto* notifier = new QSocketNotifier(read_end_, QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] { drain(); });
}

EndSignals::~EndSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndSignals) ::sigaction(signal, &action, nullptr);
  handler_pipe.store(-1);
  ::close(read_end_);
  ::close(write_end_);
}

void EndSignals::drain() {
  std::uint8_t numbers[16];
  for (;;) {
    const ssize_t n = ::read(read_end_, numbers, sizeof numbers);
    if (n <= 0) return;  // empty (EAGAIN) or closed
    for (ssize_t i = 0; i < n; ++i) ended_(numbers[i]);
  }
}

}  // namespace marvokel::native
