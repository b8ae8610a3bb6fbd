#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/video/audio/AudioTrack.h"
#include "app/video/tools/FfmpegTool.h"

namespace marvokel::audio {

namespace {

constexpr std::size_t kReadChunk = 8 * 1024;

// Little-endian 16-bit values until end of file; a trailing odd byte is dropped.
std::expected<PcmBuffer, video::ToolError> read_samples(os::UniqueFd fd) {
  PcmBuffer samples;
  unsigned char buffer[kReadChunk];
  std::optional<unsigned char> low;
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return samples;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(video::os_tool_error("reading FFmpeg output", errno));
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (!low) {
        low = buffer[i];
        continue;
      }
      samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(*low | (buffer[i] << 8))));
      low.reset();
    }
  }
}

}  // namespace

std::optional<PcmBuffer> decode_pcm(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  const video::SupervisedCommand command{
      video::ffmpeg_path(),
      {"-hide_banner", "-loglevel", "error", "-i", path.string(), "-vn", "-f", "s16le", "-acodec", "pcm_s16le", "-ar",
       "48000", "-ac", "2", "pipe:1"},
      video::StdinMode::null_device};
  auto run = video::run_supervised<PcmBuffer>(command, read_samples, video::kPcmDecodeTimeLimit);
  if (!run || !run->status.success() || run->stdout_result.empty()) return std::nullopt;
  return std::move(run->stdout_result);
}

}  // namespace marvokel::audio
