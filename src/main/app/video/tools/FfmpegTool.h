#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/os/UniqueFd.h"
#include "common/process/ChildProcess.h"

// Supervision of the FFmpeg children of the media pipeline: where the program
// is, how a run is started in its own process group, drained on two reader
// threads, waited for under a time limit and an optional cancel check, and
// killed with its whole group when the wait fails.
namespace marvokel::video {

// Overrides the program's location when it names a regular file.
inline constexpr std::string_view kFfmpegPathEnv = "MARVOKEL_FFMPEG_PATH";
// Where the resources carry a bundled copy.
inline constexpr std::string_view kFfmpegResourceFolder = "binaries/ffmpeg";
inline constexpr std::string_view kFfmpegResourceFile = "ffmpeg";
// Last resort, returned unchecked: the distribution's program.
inline constexpr std::string_view kSystemFfmpegPath = "/usr/bin/ffmpeg";

// Limits of the three supervised users.
inline constexpr std::chrono::seconds kProbeTimeLimit{10};
inline constexpr std::chrono::seconds kPcmDecodeTimeLimit{120};
inline constexpr std::chrono::seconds kGifConversionTimeLimit{1800};
// How often a cancel check is asked while waiting.
inline constexpr std::chrono::milliseconds kCancelPollInterval{10};

enum class ToolErrorKind { timed_out, interrupted, other, os_error };

struct ToolError {
  ToolErrorKind kind = ToolErrorKind::other;
  std::string message;
};

// Called on the waiting thread, at most every kCancelPollInterval; true stops
// the run.
using CancelCheck = std::function<bool()>;

std::filesystem::path ffmpeg_path();

// Waits for the child's exit under `limit`; never kills it. Fails with
// "FFmpeg timed out" (timed_out) or "the export was cancelled" (interrupted).
// Without a cancel check the exit is noticed the moment it happens.
std::expected<process::ExitStatus, ToolError> wait_child_with_timeout(process::ChildProcess& child,
                                                                       std::chrono::nanoseconds limit,
                                                                       const CancelCheck& cancel = {});

// SIGKILL to the child's group and the child, closes its standard input and
// reaps it. Ignores every error.
void kill_child_group(process::ChildProcess& child);

enum class StdinMode { null_device, inherit };

struct SupervisedCommand {
  std::filesystem::path program;  // usually ffmpeg_path()
  std::vector<std::string> arguments;
  StdinMode stdin_mode = StdinMode::null_device;
};

template <typename T>
struct SupervisedOutput {
  T stdout_result;
  std::string stderr_bytes;
  process::ExitStatus status;
};

// Runs on "ffmpeg-stdout-reader" and owns the standard-output descriptor.
template <typename T>
using StdoutReader = std::function<std::expected<T, ToolError>(os::UniqueFd)>;

namespace detail {
struct RawOutput {
  std::string stderr_bytes;
  process::ExitStatus status;
};
std::expected<RawOutput, ToolError> run_supervised_raw(const SupervisedCommand& command,
                                                       std::function<std::expected<void, ToolError>(os::UniqueFd)> reader,
                                                       std::chrono::nanoseconds limit, const CancelCheck& cancel);
}  // namespace detail

// One supervised run: spawn in a new process group, drain both outputs on
// named threads, wait under `limit` (and `cancel`), kill the group on any
// failure of the wait. The exit status is not judged here.
template <typename T>
std::expected<SupervisedOutput<T>, ToolError> run_supervised(const SupervisedCommand& command, StdoutReader<T> reader,
                                                             std::chrono::nanoseconds limit,
                                                             const CancelCheck& cancel = {}) {
  std::optional<T> result;
  auto erased = [&result, reader = std::move(reader)](os::UniqueFd fd) -> std::expected<void, ToolError> {
    auto r = reader(std::move(fd));
    if (!r) return std::unexpected(std::move(r.error()));
    result = std::move(*r);
    return {};
  };
  auto raw = detail::run_supervised_raw(command, std::move(erased), limit, cancel);
  if (!raw) return std::unexpected(std::move(raw.error()));
  return SupervisedOutput<T>{std::move(*result), std::move(raw->stderr_bytes), raw->status};
}

// A standard-output reader that keeps every byte.
std::expected<std::string, ToolError> read_all_output(os::UniqueFd fd);

// The operating system's error as a tool error.
ToolError os_tool_error(std::string_view what, int error_number);

}  // namespace marvokel::video
