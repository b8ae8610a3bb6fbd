#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "app/video/audio/AudioTrack.h"
#include "common/process/ChildProcess.h"

namespace marvokel::audio {

namespace {

constexpr std::chrono::seconds kDecodeTimeLimit{120};
constexpr std::size_t kReadChunk = 8 * 1024;

std::optional<std::filesystem::path> ffmpeg_program() {
  std::fputs("[video] FFmpeg lookup is not available in this build\n", stderr);
  return std::nullopt;
}

// Reads a pipe to its end; false on a read error.
template <typename Sink>
bool drain(os::UniqueFd& fd, Sink&& sink) {
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sink(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::optional<PcmBuffer> decode_pcm(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  auto program = ffmpeg_program();
  if (!program) return std::nullopt;

  process::SpawnOptions options;
  options.argv = {program->string(), "-hide_banner", "-loglevel", "error", "-i",   path.string(), "-vn",  "-f",
                  "s16le",           "-acodec",      "pcm_s16le", "-ar",   "48000", "-ac",        "2",    "pipe:1"};
  options.pipe_stdout = true;
  options.pipe_stderr = true;
  options.own_process_group = true;
  auto child = process::ChildProcess::spawn(options);
  if (!child) return std::nullopt;
  if (!child->stdout_fd() || !child->stderr_fd()) return std::nullopt;

  PcmBuffer samples;
  bool stdout_ok = false;
  bool stderr_ok = false;
  {
    std::jthread stdout_reader([&] {
      pthread_setname_np(pthread_self(), "ffmpeg-stdout-r");
      std::optional<unsigned char> odd;
      stdout_ok = drain(child->stdout_fd(), [&](const char* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
          const auto byte = static_cast<unsigned char>(data[i]);
          if (!odd) {
            odd = byte;
            continue;
          }
          samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(*odd | (byte << 8))));
          odd.reset();
        }
      });
    });
    std::jthread stderr_reader([&] {
      pthread_setname_np(pthread_self(), "ffmpeg-stderr-r");
      stderr_ok = drain(child->stderr_fd(), [](const char*, std::size_t) {});
    });
    auto status = child->wait_for(kDecodeTimeLimit);
    if (!status) {
      // Killing the group closes the pipes, so both readers end.
      child->kill_group(SIGKILL);
      child->wait();
      return std::nullopt;
    }
    stdout_reader.join();
    stderr_reader.join();
    if (!stdout_ok || !stderr_ok || !status->success() || samples.empty()) return std::nullopt;
  }
  return samples;
}

}  // namespace marvokel::audio
