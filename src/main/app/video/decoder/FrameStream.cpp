#include "app/video/decoder/FrameStream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "common/os/ReadExact.h"
#include "common/text/Ascii.h"
#include "common/text/Utf8.h"
#include "common/thread/ThreadName.h"

namespace marvokel::decoder {

namespace {

constexpr std::size_t kLineBufferSize = 8 * 1024;

template <typename T>
std::optional<T> parse_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    if (s.front() == '+') s.remove_prefix(1);
  }
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A spare from the pool if one fits, else a new zero-filled buffer.
PixelBytes take_buffer(FramePool& pool, std::uint64_t frame_size) {
  while (auto spare = pool.receiver->try_recv()) {
    if (spare->capacity() < frame_size) continue;  // freed here
    spare->resize(frame_size);
    return std::move(*spare);
  }
  return PixelBytes(frame_size);
}

// The pixels go back to the pool when the last holder lets go.
std::shared_ptr<const PixelBytes> pooled(PixelBytes bytes, thread::Sender<PixelBytes> pool) {
  return std::shared_ptr<const PixelBytes>(new PixelBytes(std::move(bytes)),
                                           [pool = std::move(pool)](const PixelBytes* p) {
                                             std::unique_ptr<PixelBytes> owned(const_cast<PixelBytes*>(p));
                                             (void)pool.try_send(std::move(*owned));
                                           });
}

struct Transport {
  os::UniqueFd read_end;  // socket only; a pipe's end comes from the child
  os::UniqueFd write_end;
};

// The socket pair of large frames, with the kernel buffers enlarged; nothing
// when it cannot be made as wanted.
std::optional<Transport> make_socket_transport(std::uint64_t frame_size) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return std::nullopt;
  Transport t{os::UniqueFd(sv[0]), os::UniqueFd(sv[1])};
  const int receive = kSocketReceiveBuffer;
  if (::setsockopt(t.read_end.get(), SOL_SOCKET, SO_RCVBUF, &receive, sizeof receive) != 0) return std::nullopt;
  int send = static_cast<int>(std::min<std::uint64_t>(frame_size, kSocketSendBufferMax));
  if (::setsockopt(t.write_end.get(), SOL_SOCKET, SO_SNDBUF, &send, sizeof send) != 0) {
    send = kSocketSendBufferFallback;
    if (::setsockopt(t.write_end.get(), SOL_SOCKET, SO_SNDBUF, &send, sizeof send) != 0) return std::nullopt;
  }
  return t;
}

}  // namespace

FramePool make_frame_pool() {
  auto [sender, receiver] = thread::make_channel<PixelBytes>(1);
  return FramePool{std::move(sender), std::make_shared<thread::Receiver<PixelBytes>>(std::move(receiver))};
}

std::uint64_t frame_size_bytes(const VideoProbe& probe) {
  return static_cast<std::uint64_t>(probe.width) * probe.height * 4;
}

std::string frame_stream_filter(const VideoProbe& probe, double trim_start, bool trim_wanted) {
  std::string filter;
  if (trim_wanted) filter += fmt::format("trim=start={:.9f},", trim_start);
  if (probe.needs_scale) filter += fmt::format("scale={}:{},setsar=1,", probe.width, probe.height);
  filter += "showinfo=checksum=0";
  return filter;
}

std::vector<std::string> frame_stream_arguments(const std::filesystem::path& movie, const VideoProbe& probe,
                                                double seek_position, double trim_start, bool trim_wanted,
                                                StreamMemory memory) {
  // The thread count goes before "-i": there it is the decoder's. After it,
  // it was the raw output's, and the decoder took a thread per core, each
  // with frames of its own (a hundred megabytes more at 1080p).
  std::vector<std::string> args{"-hide_banner", "-loglevel", "info", "-copyts", "-threads:v", "4"};
  if (memory == StreamMemory::lean) args.insert(args.end(), {"-thread_type:v", "slice"});
  if (seek_position > 0) {
    args.push_back("-ss");
    args.push_back(fmt::format("{:.6f}", seek_position));
    args.push_back("-noaccurate_seek");
  }
  args.insert(args.end(), {"-i", movie.string(), "-map", "0:v:0", "-an", "-vf",
                           frame_stream_filter(probe, trim_start, trim_wanted), "-fps_mode", "passthrough",
                           "-f", "rawvideo", "-pix_fmt", "bgra", "pipe:1"});
  return args;
}

FrameStream::FrameStream(process::ChildProcess child, thread::Receiver<FrameMessage> frames, FramePool pool,
                         double start_position, FrameTransport transport)
    : child_(std::move(child)),
      frames_(std::move(frames)),
      pool_(std::move(pool)),
      start_position_(start_position),
      transport_(transport) {}

FrameStream& FrameStream::operator=(FrameStream&& other) noexcept {
  if (this != &other) {
    close();
    current = std::move(other.current);
    look_ahead = std::move(other.look_ahead);
    child_ = std::move(other.child_);
    frames_ = std::move(other.frames_);
    pool_ = std::move(other.pool_);
    start_position_ = other.start_position_;
    transport_ = other.transport_;
  }
  return *this;
}

FrameStream::~FrameStream() { close(); }

double FrameStream::position() const {
  if (current) return current->time;
  if (look_ahead) return look_ahead->time;
  return start_position_;
}

void FrameStream::close() {
  if (pool_.receiver)
    while (pool_.receiver->try_recv()) {
    }
  if (child_.pid() > 0 && !child_.reaped()) {
    child_.kill(SIGKILL);
    child_.wait();
  }
  child_.stdin_fd().reset();
  child_.stdout_fd().reset();
  child_.stderr_fd().reset();
  frames_.reset();
  pool_ = FramePool{};
  current.reset();
  look_ahead.reset();
}

std::optional<FrameStream> spawn_frame_stream(const std::filesystem::path& ffmpeg, const std::filesystem::path& movie,
                                              const VideoProbe& probe, double seek_position, double trim_start,
                                              bool trim_wanted, StreamMemory memory) {
  const std::uint64_t frame_size = frame_size_bytes(probe);
  process::SpawnOptions options;
  options.argv.push_back(ffmpeg.string());
  for (auto& a : frame_stream_arguments(movie, probe, seek_position, trim_start, trim_wanted, memory))
    options.argv.push_back(std::move(a));
  if (memory == StreamMemory::lean) options.environment = process::environment_with(kLeanStreamAllocator);
  options.null_stdin = true;
  options.pipe_stderr = true;

  std::optional<process::ChildProcess> child;
  os::UniqueFd source;
  FrameTransport transport = FrameTransport::pipe;
  if (frame_size > kSocketTransportThreshold) {
    if (auto socket = make_socket_transport(frame_size)) {
      options.stdout_target = socket->write_end.get();
      auto spawned = process::ChildProcess::spawn(options);
      options.stdout_target = -1;
      if (spawned) {
        child = std::move(*spawned);
        source = std::move(socket->read_end);
        transport = FrameTransport::socket;
      }
      // Our copy of the writing end closes here, so the reader sees the end
      // of output when FFmpeg goes.
    }
  }
  if (!child) {
    options.pipe_stdout = true;
    auto spawned = process::ChildProcess::spawn(options);
    if (!spawned) return std::nullopt;
    child = std::move(*spawned);
    source = std::move(child->stdout_fd());
  }
  // Dropping `child` from here on kills and reaps FFmpeg.
  if (!child->stderr_fd() || !source) return std::nullopt;

  auto [ts_sender, ts_receiver] = thread::make_channel<double>(1);
  try {
    std::thread([fd = std::move(child->stderr_fd()), sender = std::move(ts_sender)]() mutable {
      thread::set_current_name("ffmpeg-timestamp-reader");
      parse_showinfo_line(std::move(fd), std::move(sender));
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }

  auto [frame_sender, frame_receiver] = thread::make_channel<FrameMessage>(1);
  FramePool pool = make_frame_pool();
  try {
    std::thread([receiver = std::move(ts_receiver), source = std::move(source), frame_size, w = probe.width,
                 h = probe.height, start = probe.start_time, sender = std::move(frame_sender), pool]() mutable {
      thread::set_current_name("ffmpeg-frame-reader");
      read_frames(std::move(receiver), std::move(source), frame_size, w, h, start, std::move(sender),
                  std::move(pool));
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }

  return FrameStream(std::move(*child), std::move(frame_receiver), std::move(pool),
                     seek_position > 0 ? seek_position : 0.0, transport);
}

std::optional<double> ShowinfoParser::feed(std::string_view line) {
  constexpr std::string_view kTimeBase = "config in time_base: ";
  if (const std::size_t at = line.find(kTimeBase); at != std::string_view::npos) {
    std::string_view rest = line.substr(at + kTimeBase.size());
    rest = rest.substr(0, rest.find(','));
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
      auto num = parse_number<std::uint64_t>(text::trim_ascii_space(rest.substr(0, slash)));
      auto den = parse_number<std::uint64_t>(text::trim_ascii_space(rest.substr(slash + 1)));
      if (num && den && *num != 0 && *den != 0) time_base_ = std::pair{*num, *den};
    }
    return std::nullopt;
  }
  if (time_base_) {
    const std::size_t at = line.find(" pts:");
    if (at == std::string_view::npos) return std::nullopt;
    if (auto pts = parse_number<std::int64_t>(text::first_ascii_word(line.substr(at + 5))))
      return static_cast<double>(*pts) * static_cast<double>(time_base_->first) /
             static_cast<double>(time_base_->second);
  }
  const std::size_t at = line.find("pts_time:");
  if (at == std::string_view::npos) return std::nullopt;
  return parse_number<double>(text::first_ascii_word(line.substr(at + 9)));
}

void parse_showinfo_line(os::UniqueFd stderr_fd, thread::Sender<double> timestamps) {
  ShowinfoParser parser;
  std::string pending;
  std::array<char, kLineBufferSize> chunk;
  // false: stop reading.
  auto handle = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!text::is_valid_utf8(line)) return false;
    if (auto time = parser.feed(line)) return timestamps.send(*time);
    return true;
  };
  bool go_on = true;
  while (go_on) {
    const ssize_t n = ::read(stderr_fd.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0 && !pending.empty()) handle(pending);
      break;
    }
    pending.append(chunk.data(), static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (std::size_t nl; go_on && (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1)
      go_on = handle(std::string_view(pending).substr(start, nl - start));
    pending.erase(0, start);
  }
  // Dropping the descriptor and the sender ends the frame reader after the
  // last time it was given.
}

void read_frames(thread::Receiver<double> timestamps, os::UniqueFd source, std::uint64_t frame_size,
                 std::uint32_t width, std::uint32_t height, double start_time, thread::Sender<FrameMessage> frames,
                 FramePool pool) {
  for (;;) {
    auto time = timestamps.recv();
    if (!time) break;
    PixelBytes buffer = take_buffer(pool, frame_size);
    if (!os::read_exact(source.get(), buffer)) break;  // never a partial frame
    TimedFrame frame{DecodedFrame{pooled(std::move(buffer), pool.sender), width, height}, *time - start_time};
    if (!frames.send(std::move(frame))) break;
  }
  frames.send(std::nullopt);
}

}  // namespace marvokel::decoder
