#include "common/os/PipeIo.h"

#include <fcntl.h>
#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace marvokel::os {

PipeSignalBlock::PipeSignalBlock() {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous_);
  sigset_t pending;
  sigpending(&pending);
  was_pending_ = sigismember(&pending, SIGPIPE) == 1;
}

PipeSignalBlock::~PipeSignalBlock() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void PipeSignalBlock::failed_with(int error) {
  if (error != EPIPE || was_pending_) return;
  // Take the SIGPIPE our write raised before unblocking, so it is never delivered.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  const timespec no_wait{0, 0};
  while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
  }
}

std::expected<void, SpliceError> splice_exact(int from, int to, std::size_t bytes) {
  PipeSignalBlock block;
  while (bytes > 0) {
    const ssize_t n = ::splice(from, nullptr, to, nullptr, bytes, SPLICE_F_MOVE);
    if (n > 0) {
      bytes -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return std::unexpected(SpliceError{true, {}});
    if (errno == EINTR) continue;
    const int error = errno;
    block.failed_with(error);
    return std::unexpected(SpliceError{false, std::error_code(error, std::generic_category())});
  }
  return {};
}

std::optional<int> resize_pipe(int fd, int bytes) {
  const int size = ::fcntl(fd, F_SETPIPE_SZ, bytes);
  if (size < 0) return std::nullopt;
  return size;
}

}  // namespace marvokel::os
