#include "app/video/tools/FfmpegTool.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/util/Resources.h"
#include "common/text/Utf8.h"
#include "common/thread/ThreadName.h"

namespace marvokel::video {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Reads until end of output; the descriptor is closed when done.
std::expected<void, ToolError> drain(os::UniqueFd fd, std::string& into) {
  std::array<char, kReadChunk> chunk;
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n > 0) {
      into.append(chunk.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return {};
    if (errno == EINTR) continue;
    return std::unexpected(os_tool_error("read", errno));
  }
}

struct StderrState {
  std::string bytes;
  std::expected<void, ToolError> result;
  bool panicked = false;
};

}  // namespace

ToolError os_tool_error(std::string_view what, int error_number) {
  return {ToolErrorKind::os_error, fmt::format("{}: {}", what, std::strerror(error_number))};
}

std::filesystem::path ffmpeg_path() {
  if (const char* env = std::getenv(std::string(kFfmpegPathEnv).c_str())) {
    const std::string_view value(env);
    std::error_code ec;
    if (!value.empty() && text::is_valid_utf8(value) && std::filesystem::is_regular_file(value, ec))
      return std::filesystem::path(value);
  }
  if (auto bundled = resources::resources_dir(kFfmpegResourceFolder, kFfmpegResourceFile)) return *bundled;
  return std::filesystem::path(kSystemFfmpegPath);
}

std::expected<process::ExitStatus, ToolError> wait_child_with_timeout(process::ChildProcess& child,
                                                                       std::chrono::nanoseconds limit,
                                                                       const CancelCheck& cancel) {
  using namespace std::chrono;
  const auto start = steady_clock::now();
  for (;;) {
    if (cancel && cancel()) return std::unexpected(ToolError{ToolErrorKind::interrupted, "the export was cancelled"});
    if (auto status = child.wait_for(milliseconds(0))) return *status;
    const auto elapsed = steady_clock::now() - start;
    if (elapsed >= limit) return std::unexpected(ToolError{ToolErrorKind::timed_out, "FFmpeg timed out"});
    const auto remaining = ceil<milliseconds>(limit - elapsed);
    // The pidfd wakes us the moment the child ends; with a cancel check the
    // wait is cut into short steps so the check runs often enough.
    const auto step = cancel ? std::min<milliseconds>(remaining, kCancelPollInterval) : remaining;
    if (auto status = child.wait_for(step)) return *status;
  }
}

void kill_child_group(process::ChildProcess& child) {
  if (child.pid() > 0 && !child.reaped()) ::kill(-child.pid(), SIGKILL);
  child.kill(SIGKILL);
  child.stdin_fd().reset();
  child.wait();
}

std::expected<std::string, ToolError> read_all_output(os::UniqueFd fd) {
  std::string bytes;
  if (auto r = drain(std::move(fd), bytes); !r) return std::unexpected(r.error());
  return bytes;
}

namespace detail {

std::expected<RawOutput, ToolError> run_supervised_raw(const SupervisedCommand& command,
                                                       std::function<std::expected<void, ToolError>(os::UniqueFd)> reader,
                                                       std::chrono::nanoseconds limit, const CancelCheck& cancel) {
  process::SpawnOptions options;
  options.argv.push_back(command.program.string());
  options.argv.insert(options.argv.end(), command.arguments.begin(), command.arguments.end());
  options.null_stdin = command.stdin_mode == StdinMode::null_device;
  options.pipe_stdout = true;
  options.pipe_stderr = true;
  options.own_process_group = true;

  auto child = process::ChildProcess::spawn(options);
  if (!child) return std::unexpected(ToolError{ToolErrorKind::os_error, child.error()});
  // Dropping the child from here on kills and reaps it.
  if (!child->stdout_fd()) return std::unexpected(ToolError{ToolErrorKind::other, "FFmpeg stdout was unavailable"});
  if (!child->stderr_fd()) return std::unexpected(ToolError{ToolErrorKind::other, "FFmpeg stderr was unavailable"});

  std::expected<void, ToolError> out_result;
  bool out_panicked = false;
  std::thread out_thread;
  try {
    out_thread = std::thread([&out_result, &out_panicked, &reader, fd = std::move(child->stdout_fd())]() mutable {
      thread::set_current_name("ffmpeg-stdout-reader");
      try {
        out_result = reader(std::move(fd));
      } catch (...) {
        out_panicked = true;
      }
    });
  } catch (const std::system_error& e) {
    kill_child_group(*child);
    return std::unexpected(ToolError{ToolErrorKind::os_error, e.what()});
  }

  // Shared: this reader may outlive the call when the other one fails.
  auto err_state = std::make_shared<StderrState>();
  std::thread err_thread;
  try {
    err_thread = std::thread([err_state, fd = std::move(child->stderr_fd())]() mutable {
      thread::set_current_name("ffmpeg-stderr-reader");
      try {
        err_state->result = drain(std::move(fd), err_state->bytes);
      } catch (...) {
        err_state->panicked = true;
      }
    });
  } catch (const std::system_error& e) {
    kill_child_group(*child);
    out_thread.join();
    return std::unexpected(ToolError{ToolErrorKind::os_error, e.what()});
  }

  auto waited = wait_child_with_timeout(*child, limit, cancel);
  if (!waited) {
    kill_child_group(*child);
    out_thread.join();
    err_thread.join();
    return std::unexpected(std::move(waited.error()));
  }

  out_thread.join();
  if (out_panicked || !out_result) {
    err_thread.detach();
    if (out_panicked) return std::unexpected(ToolError{ToolErrorKind::other, "FFmpeg stdout reader panicked"});
    return std::unexpected(std::move(out_result.error()));
  }
  err_thread.join();
  if (err_state->panicked) return std::unexpected(ToolError{ToolErrorKind::other, "FFmpeg stderr reader panicked"});
  if (!err_state->result) return std::unexpected(std::move(err_state->result.error()));
  return RawOutput{std::move(err_state->bytes), *waited};
}

}  // namespace detail

}  // namespace marvokel::video
