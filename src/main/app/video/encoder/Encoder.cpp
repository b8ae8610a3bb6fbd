#include "app/video/encoder/Encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "app/video/decoder/DecodedFrame.h"
#include "common/os/ErrorText.h"
#include "common/os/PipeIo.h"
#include "common/os/UniqueFd.h"
#include "common/os/WriteAll.h"
#include "common/text/Utf8.h"

namespace marvokel::encoder {

namespace {

// Platform stand-ins for the hardware encoders: libx264 and FFmpeg's own AAC.
constexpr const char* kVideoCodec = "libx264";
constexpr const char* kVideoCodecPreset = "veryfast";
constexpr const char* kAudioCodec = "aac";
constexpr int kAudioBitrateKbit = 128;

// Drains a pipe to its end on a thread of its own.
class StderrDrain {
 public:
  explicit StderrDrain(os::UniqueFd fd)
      : fd_(std::move(fd)), thread_([this] {
          char buffer[4096];
          for (;;) {
            const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes_.append(buffer, static_cast<std::size_t>(n));
          }
          fd_.reset();
        }) {}
  StderrDrain(const StderrDrain&) = delete;
  StderrDrain& operator=(const StderrDrain&) = delete;
  ~StderrDrain() { join(); }

  // Waits for end of output (the child has gone) and gives what it wrote.
  std::string take() {
    join();
    return std::move(bytes_);
  }

 private:
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  os::UniqueFd fd_;
  std::string bytes_;  // owned by the thread until it is joined
  std::thread thread_;
};

class Session {
 public:
  explicit Session(EncoderInputs& in, std::filesystem::path staged)
      : in_(in), staged_(std::move(staged)) {}

  void audio(AudioMessage& message) {
    if (pending_) return;
    if (!audio_fd_) {
      audio_fd_.reset(::open(staged_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!audio_fd_) {
        pending_ = fmt::format("audio staging failed: {}", os::error_message(errno));
        return;
      }
      staged_created_ = true;
    }
    if (!audio_written_) {
      // The first part places the sound: the lead-in silence, then the
      // sound cut or padded to whole AAC frames.
      audio_written_ = true;
      const std::uint64_t padding = lead_in_padding_bytes(message.start_offset);
      sound_left_ = message.sound_bytes > 0 ? message.sound_bytes : message.bytes.size();
      const std::uint64_t aligned = aac_aligned_frames((padding + sound_left_) / 4) * 4;
      const std::uint64_t lead = std::min(padding, aligned);
      room_ = aligned - lead;
      if (auto r = write_zeros(lead); !r) {
        pending_ = fmt::format("audio padding failed: {}", r.error().message());
        return;
      }
    }
    const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(message.bytes.size(), room_));
    room_ -= kept;
    sound_left_ -= std::min<std::uint64_t>(sound_left_, message.bytes.size());
    const std::string_view bytes(reinterpret_cast<const char*>(message.bytes.data()), kept);
    if (auto r = os::write_all(audio_fd_.get(), bytes); !r) {
      pending_ = fmt::format("audio staging failed: {}", r.error().message());
      return;
    }
    if (sound_left_ > 0) return;
    if (auto r = write_zeros(room_); !r) pending_ = fmt::format("audio staging failed: {}", r.error().message());
    room_ = 0;
  }

  void frame(FrameMessage& message) {
    if (!pending_ && !started_) start_ffmpeg();
    if (!pending_ && message.write) {
      if (auto r = message.write(stdin_.get()); !r) pending_ = r.error();
    } else if (!pending_) {
      const std::string_view bytes(reinterpret_cast<const char*>(message.pixels.data()), message.pixels.size());
      if (auto r = os::write_all(stdin_.get(), bytes); !r) pending_ = fmt::format("FFmpeg input failed: {}", r.error().message());
    }
    // A full return channel or a gone loop: the buffer is simply freed.
    (void)in_.buffer_return.try_send(std::move(message.pixels));
  }

  EncoderResult finish() {
    stdin_.reset();
    audio_fd_.reset();
    if (pending_) {
      take_child();
      return std::unexpected(*pending_);
    }
    if (!started_) return std::unexpected(std::string("no video frames were written"));

    std::optional<process::ExitStatus> status;
    const auto deadline = std::chrono::steady_clock::now() + in_.finish_timeout;
    for (;;) {
      std::lock_guard lock(in_.child_slot->mutex);
      auto& child = in_.child_slot->child;
      if (!child) break;  // a teardown took it
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        child.reset();  // kills and reaps
        break;
      }
      // Polls under the lock in short slices so a teardown can still kill it.
      if ((status = child->wait_for(std::min(left, std::chrono::milliseconds(kFinishPollSlice))))) break;
    }
    take_child();
    const std::string err = drain_ ? drain_->take() : std::string();
    if (!status) return std::unexpected(std::string("FFmpeg did not finish"));
    if (status->success()) return {};
    const std::string text(text::trim_unicode_whitespace(text::sanitize_utf8(err)));
    if (!text.empty()) return std::unexpected(text);
    return std::unexpected(fmt::format("FFmpeg exited with {}", exit_status_text(*status)));
  }

  // Leaving without `Finish`: nothing is reported, only cleaned up.
  void abandon() {
    stdin_.reset();
    audio_fd_.reset();
    take_child();
    remove_staged();
  }

  void remove_staged() {
    if (!staged_created_) return;
    std::error_code ignored;
    std::filesystem::remove(staged_, ignored);
    staged_created_ = false;
  }

 private:
  void start_ffmpeg() {
    audio_fd_.reset();
    process::SpawnOptions options;
    options.argv.push_back(in_.ffmpeg.string());
    for (auto& a : encode_arguments(in_.settings, staged_, in_.output_path)) options.argv.push_back(std::move(a));
    options.pipe_stdin = true;
    os::UniqueFd null_out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    options.stdout_target = null_out.get();
    options.pipe_stderr = true;
    options.own_process_group = true;
    auto spawned = process::ChildProcess::spawn(options);
    if (!spawned) {
      pending_ = fmt::format("could not start FFmpeg: {}", spawned.error());
      return;
    }
    started_ = true;
    stdin_ = std::move(spawned->stdin_fd());
    if (!stdin_) {
      pending_ = "FFmpeg input is unavailable";
      return;  // the child is killed and reaped as it goes out of scope
    }
    (void)os::resize_pipe(stdin_.get(), kFramePipeBytes);
    // Drained from the start so FFmpeg never blocks on a full error pipe.
    drain_.emplace(std::move(spawned->stderr_fd()));
    std::lock_guard lock(in_.child_slot->mutex);
    if (in_.stop->load()) {
      spawned->kill(SIGKILL);
      spawned->wait();
      stdin_.reset();
      pending_ = "the export was cancelled";
      return;
    }
    in_.child_slot->child = std::move(*spawned);
  }

  std::expected<void, std::error_code> write_zeros(std::uint64_t left) {
    const std::string zeros(kPaddingChunkBytes, '\0');
    while (left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
      if (auto r = os::write_all(audio_fd_.get(), std::string_view(zeros.data(), n)); !r) return r;
      left -= n;
    }
    return {};
  }

  void take_child() {
    std::optional<process::ChildProcess> child;
    {
      std::lock_guard lock(in_.child_slot->mutex);
      child.swap(in_.child_slot->child);
    }
    if (child && !child->reaped()) {
      child->kill(SIGKILL);
      child->wait();
    }
  }

  EncoderInputs& in_;
  std::filesystem::path staged_;
  bool staged_created_ = false;
  os::UniqueFd audio_fd_;
  bool audio_written_ = false;
  std::uint64_t sound_left_ = 0;  // bytes of the sound still to come
  std::uint64_t room_ = 0;        // bytes the aligned sound still takes
  bool started_ = false;
  os::UniqueFd stdin_;
  std::optional<StderrDrain> drain_;
  std::optional<std::string> pending_;
};

}  // namespace

std::string exit_status_text(const process::ExitStatus& status) {
  if (status.exited) return fmt::format("exit status: {}", status.code);
  const char* name = ::sigabbrev_np(status.signal);
  return name ? fmt::format("signal: {} (SIG{})", status.signal, name) : fmt::format("signal: {}", status.signal);
}

std::uint64_t lead_in_padding_bytes(std::int64_t start_offset) {
  if (start_offset <= 0) return 0;
  const unsigned __int128 s = static_cast<unsigned __int128>(start_offset);
  const unsigned __int128 frames = (s * 48000 + 4999936) / 10000000;
  return static_cast<std::uint64_t>(frames * 4);
}

std::uint64_t aac_aligned_frames(std::uint64_t frames) {
  if (frames == 0) return 0;
  const std::uint64_t whole = (frames + kAacFrameSamples / 2) / kAacFrameSamples;
  return std::max<std::uint64_t>(whole, 1) * kAacFrameSamples;
}

std::string staged_audio_name(std::chrono::system_clock::time_point now) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return fmt::format("marvokel-export-audio-{}-{}.pcm", ::getpid(), ns < 0 ? 0 : ns);
}

namespace {

void add_staged_audio_input(std::vector<std::string>& a, const EncoderSettings& s,
                            const std::filesystem::path& staged_audio) {
  if (s.has_audio) a.insert(a.end(), {"-f", "s16le", "-ar", "48000", "-ac", "2", "-i", staged_audio.string()});
}

// The codecs, rates and container options: the same for frames and for a
// movie transcoded as it is.
void add_output(std::vector<std::string>& a, const EncoderSettings& s, const std::filesystem::path& output) {
  a.insert(a.end(), {"-c:v", kVideoCodec, "-preset", kVideoCodecPreset, "-b:v", std::to_string(s.bitrate),
                     "-pix_fmt", "yuv420p", "-force_key_frames", "expr:eq(t,0)"});
  if (s.threads > 0) a.insert(a.end(), {"-threads", std::to_string(s.threads)});
  if (s.has_audio) a.insert(a.end(), {"-c:a", kAudioCodec, "-b:a", fmt::format("{}k", kAudioBitrateKbit)});
  else a.push_back("-an");
  // The container is named, not guessed from the name: the save dialog keeps
  // a name typed without an extension, and FFmpeg cannot pick one for it.
  a.insert(a.end(), {"-movflags", "+faststart", "-f", "mp4", output.string()});
}

}  // namespace

std::size_t frame_bytes(const EncoderSettings& s) {
  const std::size_t w = s.width, h = s.height;
  if (s.pixels == FramePixels::bgra) return w * h * 4;
  return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
}

std::vector<std::string> encode_arguments(const EncoderSettings& s, const std::filesystem::path& staged_audio,
                                          const std::filesystem::path& output) {
  const bool bgra = s.pixels == FramePixels::bgra;
  std::vector<std::string> a = {"-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                                bgra ? "bgra" : "yuv420p", "-video_size", fmt::format("{}x{}", s.width, s.height),
                                "-framerate", std::to_string(std::max<std::uint32_t>(s.frame_rate, 1)), "-i",
                                "pipe:0"};
  add_staged_audio_input(a, s, staged_audio);
  if (!bgra) {
    a.insert(a.end(), {"-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                       "bt709"});
  }
  add_output(a, s, output);
  return a;
}

std::string recording_frames_filter(std::uint32_t frame_rate) {
  // Output frame i shows the movie's last frame at or before i / F, counted
  // from its first frame and with the decoder's tolerance for rounded stamps
  // (a frame p after the first shows first at slot ceil((p - tolerance) F)),
  // and the last one after it ends, as the frame decoder answers. Times in
  // microseconds, so that the shift is exact whatever the movie's time base.
  return fmt::format(
      "settb=AVTB,setpts=PTS-STARTPTS-{},fps=fps={}:start_time=0:round=up,tpad=stop=-1:stop_mode=clone",
      decoder::kFrameStampToleranceMicroseconds, std::max<std::uint32_t>(frame_rate, 1));
}

std::vector<std::string> transcode_arguments(const EncoderSettings& s, const std::filesystem::path& movie,
                                             std::uint64_t frame_count, const std::filesystem::path& staged_audio,
                                             const std::filesystem::path& output) {
  std::vector<std::string> a = {"-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1", "-y",
                                "-i", movie.string()};
  add_staged_audio_input(a, s, staged_audio);
  a.insert(a.end(), {"-map", "0:v:0"});
  if (s.has_audio) a.insert(a.end(), {"-map", "1:a:0"});
  // The count is cut by the filter, not by "-frames:v": reaching that limit
  // closes every stream of the file, and the sound still waiting to be
  // interleaved (most of a second) would be lost.
  a.insert(a.end(),
           {"-vf", fmt::format("{},trim=end_frame={}", recording_frames_filter(s.frame_rate), frame_count)});
  add_output(a, s, output);
  return a;
}

void run_encoder(EncoderInputs in) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(in.ffmpeg, ec)) {
    in.status.send(EncoderStatus(fmt::format("FFmpeg was not found at {}", in.ffmpeg.string())));
    return;
  }
  Session session(in, in.staging_dir / staged_audio_name(std::chrono::system_clock::now()));
  in.status.send(EncoderStatus());
  for (;;) {
    std::optional<EncoderMessage> message = in.frames.recv();
    if (!message) break;  // the loop closed its side
    if (in.stop->load()) break;
    if (auto* audio = std::get_if<AudioMessage>(&*message)) {
      session.audio(*audio);
    } else if (auto* frame = std::get_if<FrameMessage>(&*message)) {
      session.frame(*frame);
    } else {
      auto reply = std::move(std::get<FinishMessage>(*message).reply);
      EncoderResult result = session.finish();
      session.remove_staged();
      reply.send(std::move(result));
      return;
    }
  }
  session.abandon();
}

}  // namespace marvokel::encoder
