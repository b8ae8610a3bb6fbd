#include "common/process/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace marvokel::process {
namespace {

using namespace std::chrono_literals;

std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

TEST(ChildProcess, PipesInputThroughAndReportsTheExitCode) {
  auto child = ChildProcess::spawn({.argv = {"/bin/sh", "-c", "cat; exit 3"}, .pipe_stdin = true, .pipe_stdout = true});
  ASSERT_TRUE(child) << child.error();
  ASSERT_EQ(::write(child->stdin_fd().get(), "hello", 5), 5);
  child->stdin_fd().reset();
  EXPECT_EQ(readAll(child->stdout_fd().get()), "hello");
  const ExitStatus st = child->wait();
  EXPECT_TRUE(st.exited);
  EXPECT_EQ(st.code, 3);
  EXPECT_FALSE(st.success());
}

TEST(ChildProcess, NullStdinEndsAtOnceAndStdoutCanGoToAGivenDescriptor) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  auto child = ChildProcess::spawn(
      {.argv = {"/bin/sh", "-c", "cat; echo end"}, .null_stdin = true, .stdout_target = fds[1]});
  ::close(fds[1]);
  ASSERT_TRUE(child) << child.error();
  // cat sees the end of /dev/null at once instead of waiting on our stdin.
  EXPECT_EQ(readAll(fds[0]), "end\n");
  ::close(fds[0]);
  EXPECT_TRUE(child->wait().success());
}

TEST(ChildProcess, AnEnvironmentWithOneSettingChangedKeepsTheRest) {
  // A longer name that starts with the changed one must stay as it is.
  ASSERT_EQ(::setenv("MARVOKEL_TEST_SETTING", "old", 1), 0);
  ASSERT_EQ(::setenv("MARVOKEL_TEST_SETTING_LONGER", "kept", 1), 0);
  const auto environment = environment_with("MARVOKEL_TEST_SETTING=new");
  EXPECT_EQ(std::count_if(environment.begin(), environment.end(),
                          [](const std::string& e) { return e.starts_with("MARVOKEL_TEST_SETTING="); }),
            1);
  auto child = ChildProcess::spawn({.argv = {"/bin/sh", "-c", "echo \"$MARVOKEL_TEST_SETTING $MARVOKEL_TEST_SETTING_LONGER\""},
                                    .environment = environment,
                                    .pipe_stdout = true});
  ::unsetenv("MARVOKEL_TEST_SETTING");
  ::unsetenv("MARVOKEL_TEST_SETTING_LONGER");
  ASSERT_TRUE(child) << child.error();
  EXPECT_EQ(readAll(child->stdout_fd().get()), "new kept\n");
  EXPECT_TRUE(child->wait().success());

  // A setting we do not have is added.
  const auto added = environment_with("MARVOKEL_TEST_ABSENT=1");
  EXPECT_EQ(added.back(), "MARVOKEL_TEST_ABSENT=1");
}

TEST(ChildProcess, WaitForTimesOutWhileRunningAndKillEndsTheGroup) {
  // The shell starts a grandchild in the same group; killing the group ends both.
  auto child = ChildProcess::spawn(
      {.argv = {"/bin/sh", "-c", "sleep 60 & echo $!; wait"}, .pipe_stdout = true, .own_process_group = true});
  ASSERT_TRUE(child) << child.error();
  char buf[32] = {};
  ASSERT_GT(::read(child->stdout_fd().get(), buf, sizeof buf - 1), 0);
  const pid_t grandchild = std::stoi(buf);

  EXPECT_FALSE(child->wait_for(50ms));
  EXPECT_EQ(::getpgid(grandchild), child->pid());
  child->kill(SIGKILL);
  auto st = child->wait_for(5s);
  ASSERT_TRUE(st);
  EXPECT_FALSE(st->exited);
  EXPECT_EQ(st->signal, SIGKILL);
}

TEST(ChildProcess, StartsWithDefaultSignalDispositionsEvenWhenTheParentIgnoresThem) {
  struct sigaction old {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  auto child = ChildProcess::spawn({.argv = {"/bin/sh", "-c", "grep '^SigIgn' /proc/self/status"}, .pipe_stdout = true});
  sigaction(SIGPIPE, &old, nullptr);
  ASSERT_TRUE(child) << child.error();
  const std::string out = readAll(child->stdout_fd().get());
  child->wait();
  // SIGPIPE is bit 13 (mask 0x1000); the shell ignores nothing of its own here.
  const unsigned long mask = std::stoul(out.substr(out.find(':') + 1), nullptr, 16);
  EXPECT_EQ(mask & 0x1000ul, 0ul) << out;
}

TEST(ChildProcess, ReportsAProgramThatCannotStart) {
  auto child = ChildProcess::spawn({.argv = {"/nonexistent/program"}});
  ASSERT_FALSE(child);
  EXPECT_NE(child.error().find("/nonexistent/program"), std::string::npos);
}

TEST(ChildProcess, DroppingARunningChildKillsAndReapsIt) {
  pid_t pid;
  {
    auto child = ChildProcess::spawn({.argv = {"/bin/sleep", "60"}});
    ASSERT_TRUE(child) << child.error();
    pid = child->pid();
  }
  // Reaped: the pid no longer names a process of ours (not even a zombie).
  EXPECT_EQ(::kill(pid, 0), -1);
}

TEST(ChildProcess, AChildReapedElsewhereEndsTheWaitAsAFailure) {
  auto child = ChildProcess::spawn({.argv = {"/bin/true"}});
  ASSERT_TRUE(child) << child.error();
  int raw = 0;
  ASSERT_EQ(::waitpid(child->pid(), &raw, 0), child->pid());
  // The status is gone with the reap; the wait still ends (wait() loops on this).
  const auto status = child->wait_for(5s);
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->success());
  EXPECT_FALSE(child->wait().success());
}

TEST(ExitWatch, SeesTheEndFromAnotherThreadAndLeavesTheReapToTheOwner) {
  auto child = ChildProcess::spawn({.argv = {"/bin/sh", "-c", "read line; exit 4"}, .pipe_stdin = true});
  ASSERT_TRUE(child) << child.error();
  auto watch = child->exit_watch();
  ASSERT_TRUE(watch) << watch.error();
  std::expected<void, std::string> watched = std::unexpected(std::string("not run"));
  std::thread watcher([&] { watched = watch->wait(); });
  child->stdin_fd().reset();  // the shell's read ends, and so does the shell
  watcher.join();
  ASSERT_TRUE(watched) << watched.error();
  // Not reaped by the watch: the owner still collects the status.
  EXPECT_FALSE(child->reaped());
  auto status = child->wait_for(0ms);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 4);
}

}  // namespace
}  // namespace marvokel::process
