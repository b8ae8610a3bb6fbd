#pragma once

#include <mutex>
#include <string_view>

namespace marvokel::daemon {

// Where output lines go. Each call writes one whole line; lines from
// different threads never interleave. Callable from any thread.
class LineWriter {
 public:
  virtual ~LineWriter() = default;
  // `line` without its "\n".
  virtual void writeLine(std::string_view line) = 0;
};

// Writes lines to a file descriptor with write(2): nothing is buffered, so a
// line has left the process when the call returns. Write errors (a parent
// that closed the pipe) are ignored; the daemon goes on.
class FdLineWriter final : public LineWriter {
 public:
  explicit FdLineWriter(int fd) : fd_(fd) {}
  void writeLine(std::string_view line) override;

 private:
  int fd_;
  std::mutex mutex_;  // held for the whole line
};

// The process's standard output.
LineWriter& standardOutput();

}  // namespace marvokel::daemon
