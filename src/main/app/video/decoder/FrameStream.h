#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/video/decoder/DecodedFrame.h"
#include "app/video/decoder/VideoProbe.h"
#include "common/os/UniqueFd.h"
#include "common/process/ChildProcess.h"
#include "common/thread/Channel.h"

// One FFmpeg child decoding a movie's first video stream into raw BGRA
// frames, with "ffmpeg-timestamp-reader" (frame times from showinfo on
// standard error) and "ffmpeg-frame-reader" (frame bytes from standard
// output) pairing them into timed frames.
namespace marvokel::decoder {

struct TimedFrame {
  DecodedFrame frame;
  double time = 0.0;  // seconds from the start of the file
};

// A timed frame, or nothing as the end marker.
using FrameMessage = std::optional<TimedFrame>;

// Spare pixel buffers travelling back from consumers to the frame reader.
struct FramePool {
  thread::Sender<PixelBytes> sender;
  std::shared_ptr<thread::Receiver<PixelBytes>> receiver;
};
FramePool make_frame_pool();

// Frames above this size travel over a socket pair instead of a pipe.
inline constexpr std::uint64_t kSocketTransportThreshold = 1024 * 1024;
inline constexpr int kSocketReceiveBuffer = 1024 * 1024;
inline constexpr int kSocketSendBufferMax = 4 * 1024 * 1024;
inline constexpr int kSocketSendBufferFallback = 1024 * 1024;

enum class FrameTransport { pipe, socket };

std::uint64_t frame_size_bytes(const VideoProbe& probe);

// How FFmpeg holds its memory while it decodes; the frames are the same.
// `lean` puts its four threads on the slices of one frame instead of a frame
// each (every frame thread holds pictures of its own; recordings have a slice
// per encoder thread, so the threads still share the work) and keeps its
// allocations in one arena, where a freed frame buffer is reused instead of
// staying in another thread's arena: half the memory at 1080p, for a GIF
// export whose encoder runs beside the decode.
enum class StreamMemory : std::uint8_t { normal, lean };

// The variable that gives a lean stream's FFmpeg its one arena.
inline constexpr std::string_view kLeanStreamAllocator = "MALLOC_ARENA_MAX=1";

// The "-vf" text: [trim,] [scale,setsar,] showinfo.
std::string frame_stream_filter(const VideoProbe& probe, double trim_start, bool trim_wanted);
// Every argument after the program.
std::vector<std::string> frame_stream_arguments(const std::filesystem::path& movie, const VideoProbe& probe,
                                                double seek_position, double trim_start, bool trim_wanted,
                                                StreamMemory memory = StreamMemory::normal);

// Owned by one decoder thread. Dropping it closes the stream: spare buffers
// freed, SIGKILL to FFmpeg (its pid only), reaped, channels released. The
// reader threads are not joined; they end on the broken source or channel.
class FrameStream {
 public:
  FrameStream(process::ChildProcess child, thread::Receiver<FrameMessage> frames, FramePool pool,
              double start_position, FrameTransport transport);
  FrameStream(FrameStream&&) noexcept = default;
  FrameStream& operator=(FrameStream&&) noexcept;
  ~FrameStream();

  thread::Receiver<FrameMessage>& frames() { return frames_; }
  double start_position() const { return start_position_; }
  FrameTransport transport() const { return transport_; }
  pid_t pid() const { return child_.pid(); }

  // Where the stream stands: the current frame's time, else the look-ahead
  // frame's, else the start position.
  double position() const;

  // The latest delivered frame not later than the last target, and the first
  // frame read beyond it.
  std::optional<TimedFrame> current;
  std::optional<TimedFrame> look_ahead;

 private:
  void close();

  process::ChildProcess child_;
  thread::Receiver<FrameMessage> frames_;
  FramePool pool_;
  double start_position_ = 0.0;
  FrameTransport transport_ = FrameTransport::pipe;
};

// Nothing when FFmpeg or a reader thread cannot be started.
std::optional<FrameStream> spawn_frame_stream(const std::filesystem::path& ffmpeg, const std::filesystem::path& movie,
                                              const VideoProbe& probe, double seek_position, double trim_start,
                                              bool trim_wanted, StreamMemory memory = StreamMemory::normal);

// Turns showinfo's standard-error lines into frame times: the time base from
// the "config in time_base:" line, then each frame's pts (or its pts_time
// while no time base is known).
class ShowinfoParser {
 public:
  std::optional<double> feed(std::string_view line);

 private:
  std::optional<std::pair<std::uint64_t, std::uint64_t>> time_base_;
};

// Body of "ffmpeg-timestamp-reader".
void parse_showinfo_line(os::UniqueFd stderr_fd, thread::Sender<double> timestamps);

// Body of "ffmpeg-frame-reader": pairs each time with exactly one frame's
// bytes; a short last frame is dropped; always ends with the end marker.
void read_frames(thread::Receiver<double> timestamps, os::UniqueFd source, std::uint64_t frame_size,
                 std::uint32_t width, std::uint32_t height, double start_time, thread::Sender<FrameMessage> frames,
                 FramePool pool);

}  // namespace marvokel::decoder
