#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>
#include <system_error>

#include "app/video/audio/AudioTrack.h"
#include "app/video/tools/FfmpegTool.h"

namespace marvokel::audio {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kBlockSamples = 4 * 1024 * 1024;  // 8 MiB

// Little-endian 16-bit values until end of file; a trailing odd byte is dropped.
// Read into blocks, then moved into one buffer of the exact size block by
// block: a growing buffer would hold about twice the sound while it moves.
std::expected<PcmBuffer, video::ToolError> read_samples(os::UniqueFd fd) {
  std::deque<PcmBuffer> blocks;
  std::size_t total = 0;
  std::vector<unsigned char> buffer(kReadChunk);
  int low = -1;  // the first byte of a sample, while its second is awaited
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(video::os_tool_error("reading FFmpeg output", errno));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
      if (low < 0) {
        low = buffer[i];
        continue;
      }
      if (blocks.empty() || blocks.back().size() == kBlockSamples) {
        blocks.emplace_back();
        blocks.back().reserve(kBlockSamples);
      }
      blocks.back().push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (buffer[i] << 8))));
      ++total;
      low = -1;
    }
  }
  PcmBuffer samples;
  samples.reserve(total);
  while (!blocks.empty()) {
    samples.insert(samples.end(), blocks.front().begin(), blocks.front().end());
    blocks.pop_front();
  }
  return samples;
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
