#include "support/DaemonProcess.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "common/json/Json.h"

namespace marvokel::test {
namespace {

process::ChildProcess start(std::vector<std::string> argv) {
  process::SpawnOptions options;
  options.argv = std::move(argv);
  options.pipe_stdin = options.pipe_stdout = options.pipe_stderr = true;
  auto child = process::ChildProcess::spawn(options);
  if (!child) throw std::runtime_error(child.error());
  return std::move(*child);
}

int millisUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long>(0, left.count()));
}

}  // namespace

std::string builtProgram(std::string_view name) { return std::string(MARVOKEL_BIN_DIR) + "/" + std::string(name); }

DaemonProcess::DaemonProcess() : DaemonProcess({builtProgram("marvokel-daemon")}) {}

DaemonProcess::DaemonProcess(std::vector<std::string> argv) : child_(start(std::move(argv))) {}

void DaemonProcess::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(child_.stdin_fd().get(), text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0) << "writing to the daemon failed";
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DaemonProcess::closeStdin() { child_.stdin_fd().reset(); }

DaemonProcess::Fill DaemonProcess::fill(std::chrono::steady_clock::time_point deadline) {
  if (eof_) return Fill::eof;
  for (;;) {
    pollfd p{child_.stdout_fd().get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, millisUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Fill::timeout;
    char chunk[65536];
    const ssize_t n = ::read(child_.stdout_fd().get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      eof_ = true;
      return Fill::eof;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return Fill::data;
  }
}

std::optional<std::string> DaemonProcess::readLine(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (fill(deadline) != Fill::data) return std::nullopt;
  }
}

json::Json DaemonProcess::readJson(std::chrono::milliseconds wait) {
  auto line = readLine(wait);
  if (!line) {
    ADD_FAILURE() << "no line from the daemon";
    return nullptr;
  }
  auto parsed = json::parse_strict(*line);
  if (!parsed) {
    ADD_FAILURE() << "not JSON: " << *line << " (" << parsed.error() << ")";
    return nullptr;
  }
  return *parsed;
}

void DaemonProcess::expectReady() {
  const json::Json ready = readJson();
  EXPECT_EQ(ready, (json::Json{{"event", "system:ready"}, {"data", {{"pid", pid()}}}}));
}

bool DaemonProcess::outputEnds(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (!buffer_.empty()) return false;
    switch (fill(deadline)) {
      case Fill::eof: return buffer_.empty();
      case Fill::timeout: return false;
      case Fill::data: break;
    }
  }
}

std::optional<process::ExitStatus> DaemonProcess::waitExit(std::chrono::milliseconds wait) {
  return child_.wait_for(wait);
}

std::string DaemonProcess::stderrText(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::string text;
  for (;;) {
    pollfd p{child_.stderr_fd().get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, millisUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return text;
    char chunk[4096];
    const ssize_t n = ::read(child_.stderr_fd().get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace marvokel::test
