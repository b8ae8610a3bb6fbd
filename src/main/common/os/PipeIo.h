#pragma once

#include <signal.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <system_error>

// Pipe calls beyond plain reads and writes: moving bytes from one pipe into
// another inside the kernel, and the size of a pipe's buffer.
namespace marvokel::os {

// While it lives, SIGPIPE is blocked for the calling thread; a SIGPIPE that
// a write to a closed pipe raised meanwhile (the write fails with EPIPE) is
// consumed before the mask is restored. The process-wide disposition is left
// alone.
class PipeSignalBlock {
 public:
  PipeSignalBlock();
  ~PipeSignalBlock();
  PipeSignalBlock(const PipeSignalBlock&) = delete;
  PipeSignalBlock& operator=(const PipeSignalBlock&) = delete;

  // After a write failed with `error`: takes the signal an EPIPE raised.
  void failed_with(int error);

 private:
  sigset_t previous_{};
  bool was_pending_ = false;
};

struct SpliceError {
  bool input_ended = false;  // the input closed before every byte came
  std::error_code error;     // otherwise the call's error (EPIPE: the output's reader is gone)
};

// Moves exactly `bytes` bytes from the pipe `from` into the pipe `to`,
// retrying partial and interrupted moves. The kernel hands the pages over
// from one pipe to the other: the bytes are never copied through this
// process. Blocks like a read and a write would; a closed output gives EPIPE
// as write_all does, never SIGPIPE.
std::expected<void, SpliceError> splice_exact(int from, int to, std::size_t bytes);

// Asks for a pipe buffer of `bytes` (the kernel rounds it up to whole pages,
// and refuses more than the per-user ceiling allows); the size the pipe has
// afterwards, or nothing when the request failed.
std::optional<int> resize_pipe(int fd, int bytes);

}  // namespace marvokel::os
