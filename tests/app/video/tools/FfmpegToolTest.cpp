#include "app/video/tools/FfmpegTool.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/MediaFixtures.h"
#include "support/ScopedEnv.h"
#include "support/TempTree.h"

namespace marvokel::video {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

SupervisedCommand shell(const std::string& script) { return {"/bin/sh", {"-c", script}, StdinMode::null_device}; }

std::vector<pid_t> read_pids(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<pid_t> pids;
  for (pid_t p; in >> p;) pids.push_back(p);
  return pids;
}

TEST(FfmpegPath, TheOverrideCountsOnlyWhenItNamesARegularFile) {
  test::TempTree tree;
  tree.add({"bin/ffmpeg", "folder/"});
  std::filesystem::create_symlink(tree / "bin/ffmpeg", tree / "link");
  struct Case {
    std::filesystem::path value;
    bool used;
  } cases[] = {
      {tree / "bin/ffmpeg", true},
      {tree / "link", true},  // links are followed
      {tree / "folder", false},
      {tree / "missing", false},
  };
  for (const auto& c : cases) {
    test::ScopedEnv env(std::string(kFfmpegPathEnv), c.value.string());
    if (c.used)
      EXPECT_EQ(ffmpeg_path(), c.value);
    else
      EXPECT_NE(ffmpeg_path(), c.value) << c.value;
  }
}

TEST(FfmpegPath, WithoutOverrideOrBundledCopyTheSystemProgramIsReturnedUnchecked) {
  test::ScopedEnv env(std::string(kFfmpegPathEnv), std::nullopt);
  EXPECT_EQ(ffmpeg_path(), std::filesystem::path(kSystemFfmpegPath));
}

TEST(SupervisedRun, CollectsBothOutputsAndLeavesTheExitStatusToTheCaller) {
  auto run = run_supervised<std::string>(shell("cat; printf out; printf err >&2; exit 4"), read_all_output, 10s);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->stdout_result, "out") << "standard input is the null device, so cat ends at once";
  EXPECT_EQ(run->stderr_bytes, "err");
  EXPECT_TRUE(run->status.exited);
  EXPECT_EQ(run->status.code, 4);
}

TEST(SupervisedRun, ASpawnFailureIsReturnedUnchanged) {
  test::TempTree tree;
  tree.add({"not-executable"});
  for (const auto& program : {tree / "missing", tree / "not-executable"}) {
    auto run = run_supervised<std::string>({program, {}, StdinMode::null_device}, read_all_output, 10s);
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind, ToolErrorKind::os_error) << run.error().message;
  }
}

TEST(SupervisedRun, MegabytesOnStandardErrorDoNotStallTheChild) {
  auto run = run_supervised<std::string>(shell("head -c 5000000 /dev/zero >&2; printf done"), read_all_output, 30s);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->stderr_bytes.size(), 5000000u);
  EXPECT_EQ(run->stdout_result, "done");
}

// The shell and a background child of it write their pids, then hang.
std::string hanging_group(const std::filesystem::path& pid_file) {
  return "sleep 60 & echo $! >> " + test::shell_quote(pid_file.string()) + "; echo $$ >> " +
         test::shell_quote(pid_file.string()) + "; wait";
}

void expect_group_gone(const std::filesystem::path& pid_file) {
  const auto pids = read_pids(pid_file);
  ASSERT_EQ(pids.size(), 2u);
  // A killed process may take a moment to leave on a loaded machine.
  const auto deadline = Clock::now() + 5s;
  for (pid_t pid : pids) {
    while (test::process_alive(pid) && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(test::process_alive(pid)) << "pid " << pid << " survived";
  }
}

TEST(SupervisedRun, TheTimeLimitKillsTheWholeGroup) {
  test::TempTree tree;
  const auto started = Clock::now();
  // Long enough for the shell to fork and write both pids on a loaded machine.
  auto run = run_supervised<std::string>(shell(hanging_group(tree / "pids")), read_all_output, 3s);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, ToolErrorKind::timed_out);
  EXPECT_EQ(run.error().message, "FFmpeg timed out");
  EXPECT_LT(Clock::now() - started, 10s);
  expect_group_gone(tree / "pids");
}

TEST(SupervisedRun, ACancelCheckStopsTheRunSoonAndKillsTheGroup) {
  test::TempTree tree;
  const auto cancel_at = Clock::now() + 300ms;
  std::atomic<int> checks{0};
  Clock::time_point cancelled_at{};
  // Cancels after a while, and not before the whole group runs (both pids written).
  CancelCheck cancel = [&] {
    ++checks;
    if (Clock::now() < cancel_at || read_pids(tree / "pids").size() < 2) return false;
    if (cancelled_at == Clock::time_point{}) cancelled_at = Clock::now();
    return true;
  };
  auto run = run_supervised<std::string>(shell(hanging_group(tree / "pids")), read_all_output, 60s, cancel);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().kind, ToolErrorKind::interrupted);
  EXPECT_EQ(run.error().message, "the export was cancelled");
  EXPECT_GT(checks.load(), 5) << "checked repeatedly while waiting";
  EXPECT_LT(Clock::now() - cancelled_at, 2s);
  expect_group_gone(tree / "pids");
}

TEST(SupervisedRun, ReaderFailuresAreReported) {
  StdoutReader<int> failing = [](os::UniqueFd) -> std::expected<int, ToolError> {
    return std::unexpected(ToolError{ToolErrorKind::other, "bad samples"});
  };
  auto run = run_supervised<int>(shell("printf x"), failing, 10s);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().message, "bad samples");

  StdoutReader<int> throwing = [](os::UniqueFd) -> std::expected<int, ToolError> { throw std::runtime_error("boom"); };
  run = run_supervised<int>(shell("printf x"), throwing, 10s);
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().message, "FFmpeg stdout reader panicked");
}

TEST(WaitChild, AnExitIsNoticedAtOnceWithoutCancelCheck) {
  auto child = process::ChildProcess::spawn({.argv = {"/bin/sh", "-c", "sleep 0.2; exit 3"}});
  ASSERT_TRUE(child);
  const auto started = Clock::now();
  auto status = wait_child_with_timeout(*child, 10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 3);
  EXPECT_LT(Clock::now() - started, 5s);
  EXPECT_TRUE(child->reaped());
}

TEST(WaitChild, NeverKillsOnTimeOut) {
  auto child = process::ChildProcess::spawn({.argv = {"/bin/sleep", "60"}, .own_process_group = true});
  ASSERT_TRUE(child);
  auto status = wait_child_with_timeout(*child, 50ms);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind, ToolErrorKind::timed_out);
  EXPECT_TRUE(test::process_alive(child->pid()));
  kill_child_group(*child);
  EXPECT_TRUE(child->reaped());
}

TEST(SupervisedRun, RunsTheRealFfmpeg) {
  auto run = run_supervised<std::string>({ffmpeg_path(), {"-hide_banner", "-version"}, StdinMode::null_device},
                                         read_all_output, kProbeTimeLimit);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_TRUE(run->status.success());
  EXPECT_NE(run->stdout_result.find("ffmpeg version"), std::string::npos);
}

}  // namespace
}  // namespace marvokel::video
