#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/os/UniqueFd.h"

namespace marvokel::process {

struct SpawnOptions {
  std::vector<std::string> argv{};  // argv[0] is the program path; no PATH search
  // The child's whole environment; the parent's when absent.
  std::optional<std::vector<std::string>> environment{};
  bool pipe_stdin = false;
  bool null_stdin = false;  // /dev/null as standard input (ignored with pipe_stdin)
  bool pipe_stdout = false;
  // A descriptor of ours that becomes the child's standard output (ignored
  // with pipe_stdout); the caller keeps and closes it.
  int stdout_target = -1;
  bool pipe_stderr = false;
  // Puts the child in a process group of its own, so that kill_group reaches
  // everything it starts.
  bool own_process_group = false;
};

// This process's environment with `assignment` ("NAME=value") in place of
// any NAME it already has, for a child that differs from us in one setting.
std::vector<std::string> environment_with(std::string_view assignment);

struct ExitStatus {
  bool exited = false;  // ended through exit(); else killed by `signal`
  int code = 0;
  int signal = 0;

  bool success() const { return exited && code == 0; }
};

// Waits for a child's end from another thread than its owner's, without
// reaping it: the owner still collects the exit status (and so keeps the
// process id reserved until then).
class ExitWatch {
 public:
  explicit ExitWatch(os::UniqueFd pidfd) : pidfd_(std::move(pidfd)) {}
  // Blocks until the process has ended; an error when it cannot be watched.
  std::expected<void, std::string> wait() const;

 private:
  os::UniqueFd pidfd_;
};

// A started child process. The child is reaped through its pidfd, never with
// waitpid(-1), so other owners of children in the process are left alone.
// Dropping a child that has not been reaped kills it (SIGKILL) and reaps it.
// Not thread-safe: one owner at a time; the pipe ends may be handed out.
class ChildProcess {
 public:
  static std::expected<ChildProcess, std::string> spawn(const SpawnOptions& options);

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // Pipe ends on our side (invalid unless requested in SpawnOptions).
  os::UniqueFd& stdin_fd() { return stdin_; }
  os::UniqueFd& stdout_fd() { return stdout_; }
  os::UniqueFd& stderr_fd() { return stderr_; }

  // Waits up to `timeout` for the child to end and reaps it. Nothing when it
  // is still running at the deadline.
  std::optional<ExitStatus> wait_for(std::chrono::milliseconds timeout);
  ExitStatus wait();

  // Sends `signal` to the child (or its whole group when it has one of its own).
  void kill(int signal);
  void kill_group(int signal);

  bool reaped() const { return status_.has_value(); }

  // A watch on this child's end for another thread.
  std::expected<ExitWatch, std::string> exit_watch() const;

 private:
  ChildProcess() = default;
  void kill_and_reap();

  pid_t pid_ = -1;
  bool own_group_ = false;
  os::UniqueFd pidfd_;
  os::UniqueFd stdin_, stdout_, stderr_;
  std::optional<ExitStatus> status_;
};

}  // namespace marvokel::process
