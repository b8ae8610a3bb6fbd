#include "common/process/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

extern char** environ;

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace marvokel::process {
namespace {

// glibc 2.36's <sys/pidfd.h> lacks C linkage for C++, so call the kernel directly.
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_send_signal(int pidfd, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

std::string errno_text(const char* what, int err) { return fmt::format("{}: {}", what, std::strerror(err)); }

struct Pipe {
  os::UniqueFd read, write;
};

std::expected<Pipe, std::string> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno_text("pipe2", errno));
  return Pipe{os::UniqueFd(fds[0]), os::UniqueFd(fds[1])};
}

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnAttr {
  posix_spawnattr_t attr;
  SpawnAttr() { posix_spawnattr_init(&attr); }
  ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

std::vector<char*> c_strings(const std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

ExitStatus from_siginfo(const siginfo_t& info) {
  ExitStatus st;
  if (info.si_code == CLD_EXITED) {
    st.exited = true;
    st.code = info.si_status;
  } else {
    st.signal = info.si_status;
  }
  return st;
}

}  // namespace

std::vector<std::string> environment_with(std::string_view assignment) {
  const std::string name = std::string(assignment.substr(0, assignment.find('='))) + '=';
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry)
    if (!std::string_view(*entry).starts_with(name)) environment.emplace_back(*entry);
  environment.emplace_back(assignment);
  return environment;
}

std::expected<ChildProcess, std::string> ChildProcess::spawn(const SpawnOptions& options) {
  if (options.argv.empty()) return std::unexpected(std::string("no program to start"));

  std::optional<Pipe> in, out, err;
  auto want = [](bool wanted, std::optional<Pipe>& slot) -> std::expected<void, std::string> {
    if (!wanted) return {};
    auto p = make_pipe();
    if (!p) return std::unexpected(p.error());
    slot = std::move(*p);
    return {};
  };
  if (auto r = want(options.pipe_stdin, in); !r) return std::unexpected(r.error());
  if (auto r = want(options.pipe_stdout, out); !r) return std::unexpected(r.error());
  if (auto r = want(options.pipe_stderr, err); !r) return std::unexpected(r.error());

  FileActions fa;
  // dup2 clears close-on-exec on the target, so only these three survive exec.
  if (in)
    posix_spawn_file_actions_adddup2(&fa.actions, in->read.get(), STDIN_FILENO);
  else if (options.null_stdin)
    posix_spawn_file_actions_addopen(&fa.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (out)
    posix_spawn_file_actions_adddup2(&fa.actions, out->write.get(), STDOUT_FILENO);
  else if (options.stdout_target >= 0)
    posix_spawn_file_actions_adddup2(&fa.actions, options.stdout_target, STDOUT_FILENO);
  if (err) posix_spawn_file_actions_adddup2(&fa.actions, err->write.get(), STDERR_FILENO);

  SpawnAttr sa;
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // Ignored signals survive exec; the child starts with every default.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&sa.attr, &all);
  posix_spawnattr_setsigmask(&sa.attr, &none);
  if (options.own_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&sa.attr, 0);
  }
  posix_spawnattr_setflags(&sa.attr, flags);

  auto argv = c_strings(options.argv);
  std::vector<char*> envp;
  if (options.environment) envp = c_strings(*options.environment);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, options.argv[0].c_str(), &fa.actions, &sa.attr, argv.data(),
                               options.environment ? envp.data() : environ);
  if (rc != 0) return std::unexpected(errno_text(fmt::format("cannot start {}", options.argv[0]).c_str(), rc));

  ChildProcess child;
  child.pid_ = pid;
  child.own_group_ = options.own_process_group;
  // The pid cannot be reused before we reap it, so opening the pidfd now is safe.
  child.pidfd_.reset(pidfd_open(pid));
  if (!child.pidfd_) {
    const int e = errno;
    ::kill(pid, SIGKILL);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED);
    child.pid_ = -1;
    return std::unexpected(errno_text("pidfd_open", e));
  }
  if (in) child.stdin_ = std::move(in->write);
  if (out) child.stdout_ = std::move(out->read);
  if (err) child.stderr_ = std::move(err->read);
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& o) noexcept
    : pid_(std::exchange(o.pid_, -1)),
      own_group_(o.own_group_),
      pidfd_(std::move(o.pidfd_)),
      stdin_(std::move(o.stdin_)),
      stdout_(std::move(o.stdout_)),
      stderr_(std::move(o.stderr_)),
      status_(std::exchange(o.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
  if (this != &o) {
    kill_and_reap();
    pid_ = std::exchange(o.pid_, -1);
    own_group_ = o.own_group_;
    pidfd_ = std::move(o.pidfd_);
    stdin_ = std::move(o.stdin_);
    stdout_ = std::move(o.stdout_);
    stderr_ = std::move(o.stderr_);
    status_ = std::exchange(o.status_, std::nullopt);
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

void ChildProcess::kill_and_reap() {
  if (pid_ > 0 && !status_) {
    kill(SIGKILL);
    wait();
  }
}

std::optional<ExitStatus> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{pidfd_.get(), POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count())));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    siginfo_t info{};
    if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED) != 0) {
      if (errno == EINTR) continue;
      // Reaped by someone else: it has ended, how is lost. Never a success.
      if (errno == ECHILD) status_ = ExitStatus{};
      return status_;
    }
    status_ = from_siginfo(info);
    return status_;
  }
}

ExitStatus ChildProcess::wait() {
  if (pid_ <= 0) return status_.value_or(ExitStatus{});
  for (;;) {
    if (auto st = wait_for(std::chrono::hours(24))) return *st;
  }
}

void ChildProcess::kill(int signal) {
  if (pid_ <= 0 || status_) return;
  if (own_group_)
    ::killpg(pid_, signal);
  else
    pidfd_send_signal(pidfd_.get(), signal);
}

std::expected<ExitWatch, std::string> ChildProcess::exit_watch() const {
  if (pid_ <= 0 || !pidfd_) return std::unexpected(std::string("no child to watch"));
  const int fd = ::fcntl(pidfd_.get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(errno_text("dup pidfd", errno));
  return ExitWatch(os::UniqueFd(fd));
}

std::expected<void, std::string> ExitWatch::wait() const {
  for (;;) {
    // A pidfd becomes readable when the process ends; reading that does not reap it.
    pollfd p{pidfd_.get(), POLLIN, 0};
    const int n = ::poll(&p, 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_text("poll pidfd", errno));
    if (p.revents & (POLLIN | POLLHUP)) return {};
    return std::unexpected(std::string("poll pidfd: unexpected event"));
  }
}

void ChildProcess::kill_group(int signal) {
  if (pid_ > 0 && own_group_) ::killpg(pid_, signal);
}

}  // namespace marvokel::process
