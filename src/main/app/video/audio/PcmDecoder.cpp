#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <deque>
#include <functional>
#include <vector>
#include <system_error>

#include <fmt/format.h>

#include "app/video/audio/AudioTrack.h"
#include "app/video/decoder/VideoProbe.h"
#include "app/video/tools/FfmpegTool.h"

namespace marvokel::audio {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kBlockSamples = 4 * 1024 * 1024;  // 8 MiB

// Takes the samples as they come, a chunk at a time; false stops the read.
using ChunkSink = std::function<bool(std::span<const std::int16_t>)>;

// Little-endian 16-bit values until end of file; a trailing odd byte is dropped.
std::expected<bool, video::ToolError> read_chunks(int fd, const ChunkSink& sink) {
  std::vector<unsigned char> buffer(kReadChunk);
  std::vector<std::int16_t> chunk;
  chunk.reserve(kReadChunk / 2 + 1);
  int low = -1;  // the first byte of a sample, while its second is awaited
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(video::os_tool_error("reading FFmpeg output", errno));
    }
    chunk.clear();
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
      if (low < 0) {
        low = buffer[i];
        continue;
      }
      chunk.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (buffer[i] << 8))));
      low = -1;
    }
    if (!sink(chunk)) return false;
  }
  return true;
}

std::vector<std::string> pcm_decode_arguments(const std::filesystem::path& path, std::optional<double> picture_start) {
  std::vector<std::string> a = {"-hide_banner", "-loglevel", "error"};
  // On the file's own time line, so that the sound's start can be held to the
  // picture's.
  if (picture_start) a.push_back("-copyts");
  a.insert(a.end(), {"-i", path.string(), "-map", "0:a:0", "-vn"});
  if (picture_start) {
    // The first sample goes to the picture's first frame: silence before a
    // sound that starts later, the part before it cut from one that starts
    // earlier.
    const auto first = static_cast<long long>(std::llround(*picture_start * kSampleRate));
    a.insert(a.end(), {"-af", fmt::format("aresample={}:first_pts={}", kSampleRate, first)});
  }
  a.insert(a.end(), {"-f", "s16le", "-acodec", "pcm_s16le", "-ar", std::to_string(kSampleRate), "-ac", "2",
                     "pipe:1"});
  return a;
}

// Where the picture of a movie starts on its own time line; nothing for a
// sound file (or one whose only picture is its cover art), whose sound
// starts at its first sample.
std::optional<double> picture_start_of(const std::filesystem::path& path) {
  auto probe = decoder::probe_video(video::ffmpeg_path(), path);
  if (!probe || probe->attached_picture || !std::isfinite(probe->start_time)) return std::nullopt;
  return probe->start_time;
}

// Runs the decode, feeding `sink`; false on any failure or an empty sound.
bool decode_into(const std::filesystem::path& path, const ChunkSink& sink) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const video::SupervisedCommand command{video::ffmpeg_path(), pcm_decode_arguments(path, picture_start_of(path)),
                                         video::StdinMode::null_device};
  std::size_t total = 0;
  auto run = video::run_supervised<bool>(
      command,
      [&](os::UniqueFd fd) {
        return read_chunks(fd.get(), [&](std::span<const std::int16_t> chunk) {
          total += chunk.size();
          return sink(chunk);
        });
      },
      video::kPcmDecodeTimeLimit);
  return run && run->status.success() && run->stdout_result && total > 0;
}

}  // namespace

std::optional<PcmBuffer> decode_pcm(const std::filesystem::path& path) {
  // Gathered in blocks, then moved into one buffer of the exact size block by
  // block: a growing buffer would hold about twice the sound while it moves.
  std::deque<PcmBuffer> blocks;
  std::size_t total = 0;
  const bool decoded = decode_into(path, [&](std::span<const std::int16_t> chunk) {
    for (std::int16_t sample : chunk) {
      if (blocks.empty() || blocks.back().size() == kBlockSamples) {
        blocks.emplace_back();
        blocks.back().reserve(kBlockSamples);
      }
      blocks.back().push_back(sample);
    }
    total += chunk.size();
    return true;
  });
  if (!decoded) return std::nullopt;
  PcmBuffer samples;
  samples.reserve(total);
  while (!blocks.empty()) {
    samples.insert(samples.end(), blocks.front().begin(), blocks.front().end());
    blocks.pop_front();
  }
  return samples;
}

SharedPcm decode_pcm_store(const std::filesystem::path& path) {
  PcmStoreWriter writer;
  if (!decode_into(path, [&](std::span<const std::int16_t> chunk) { return writer.append(chunk); })) return nullptr;
  return std::move(writer).finish();
}

}  // namespace marvokel::audio
