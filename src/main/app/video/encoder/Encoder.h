#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/process/ChildProcess.h"
#include "common/thread/Channel.h"

// The body of the "video-encoder" thread: raw frames and the mixed PCM in, an H.264/AAC MP4 out through an FFmpeg child.
namespace marvokel::encoder {

// How frames reach FFmpeg: composed BGRA pictures, or the recording's own
// pictures as planar 4:2:0 (BT.709, limited range, as the recorder writes
// them; the movie is tagged so).
enum class FramePixels { bgra, recording_yuv420p };

struct EncoderSettings {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frame_rate = 0;
  std::uint32_t bitrate = 0;  // video, bits per second
  bool has_audio = false;
  FramePixels pixels = FramePixels::bgra;
  std::uint32_t threads = 0;  // the video encoder's; 0: FFmpeg's choice (one and a half per core)
};

// Bytes of one frame of the settings' size and pixels.
std::size_t frame_bytes(const EncoderSettings& settings);

using PixelBuffer = std::vector<std::uint8_t>;
// Nothing on success, else the error text.
using EncoderResult = std::expected<void, std::string>;

// Writes one whole frame into FFmpeg's input (the descriptor given) itself,
// for frames whose bytes mostly come from another pipe; nothing or the error
// text the encoder answers with.
using FrameWriter = std::function<std::expected<void, std::string>(int input)>;

// Times in units of 100 nanoseconds.
struct FrameMessage {
  PixelBuffer pixels;  // frame_bytes of the settings: BGRA or planar 4:2:0, rows top to bottom
  std::int64_t presentation_time = 0;
  std::int64_t duration = 0;
  FrameWriter write;  // when set, writes the frame in place of `pixels`
};

// The sound, whole or in parts sent in order: the first part's start offset
// and sound size count for all of them.
struct AudioMessage {
  std::vector<std::uint8_t> bytes;  // s16le, 48000 Hz, stereo interleaved
  std::int64_t start_offset = 0;
  std::int64_t duration = 0;
  std::uint64_t sound_bytes = 0;  // of every part together; 0: this part is the whole sound
};

struct FinishMessage {
  thread::Sender<EncoderResult> reply;  // one-shot
};

using EncoderMessage = std::variant<FrameMessage, AudioMessage, FinishMessage>;

// Ready (nothing) or the start-up error.
using EncoderStatus = std::optional<std::string>;

// The running FFmpeg child, shared with the encode loop so that its teardown
// can kill it. Whoever takes the child out kills and reaps it.
struct ChildSlot {
  std::mutex mutex;
  std::optional<process::ChildProcess> child;  // guarded by mutex
};

// The frame rate's time limits and the chunking of the lead-in silence.
inline constexpr std::chrono::seconds kFinishTimeout{120};
inline constexpr std::chrono::milliseconds kFinishPollSlice{10};
inline constexpr std::size_t kPaddingChunkBytes = 8192;

// Frames go through pipes this large (the system's usual ceiling for one
// process): a 1080p frame then passes in a few writes instead of dozens,
// each a wake-up of the other side. A smaller pipe only costs more of them.
inline constexpr int kFramePipeBytes = 1 << 20;

struct EncoderInputs {
  thread::Receiver<EncoderMessage> frames;
  thread::Sender<PixelBuffer> buffer_return;
  thread::Sender<EncoderStatus> status;
  std::shared_ptr<std::atomic<bool>> stop;
  std::shared_ptr<ChildSlot> child_slot;
  std::filesystem::path output_path;
  EncoderSettings settings;
  // The FFmpeg program; not a regular file gives "FFmpeg was not found at {}".
  std::filesystem::path ffmpeg;
  // Where the staged audio goes (a private folder: /tmp is shared).
  std::filesystem::path staging_dir;
  std::chrono::steady_clock::duration finish_timeout = kFinishTimeout;
};

// FFmpeg's AAC encoder fills its last frame (1024 samples) with silence and
// the MP4 keeps it: the sound would run up to 21 ms past the video, more than
// a frame at 60 fps. The staged sound is therefore cut or padded to the
// whole number of AAC frames nearest its length (at least one).
inline constexpr std::uint64_t kAacFrameSamples = 1024;
std::uint64_t aac_aligned_frames(std::uint64_t frames);

// Runs until `Finish` was answered, the frame channel closed or the stop flag
// was seen. Every outcome leaves through the status or the reply channel.
void run_encoder(EncoderInputs inputs);

// The FFmpeg arguments (without the program) for one MP4 encode.
std::vector<std::string> encode_arguments(const EncoderSettings& settings, const std::filesystem::path& staged_audio,
                                          const std::filesystem::path& output);

// The "-vf" text that turns a movie's frames into output frames at
// `frame_rate`: frame i is the movie's frame at i / frame_rate.
std::string recording_frames_filter(std::uint32_t frame_rate);

// The FFmpeg arguments (without the program) that transcode `movie` itself
// into the MP4 of the settings: frame_count frames at the settings' frame
// rate, the staged audio as the sound. Progress lines go to standard output.
std::vector<std::string> transcode_arguments(const EncoderSettings& settings, const std::filesystem::path& movie,
                                             std::uint64_t frame_count, const std::filesystem::path& staged_audio,
                                             const std::filesystem::path& output);

// The bytes of silence that put audio starting at `start_offset` (100 ns
// units) in place: whole stereo 16-bit frames at 48 kHz.
std::uint64_t lead_in_padding_bytes(std::int64_t start_offset);

// The platform's words for how FFmpeg ended ("exit status: 1", "signal: 9 (SIGKILL)").
std::string exit_status_text(const process::ExitStatus& status);

// "marvokel-export-audio-<pid>-<nanoseconds since the epoch>.pcm".
std::string staged_audio_name(std::chrono::system_clock::time_point now);

}  // namespace marvokel::encoder
