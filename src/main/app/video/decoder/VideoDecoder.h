#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "app/video/decoder/DecodedFrame.h"
#include "app/video/decoder/FrameStream.h"
#include "app/video/decoder/VideoProbe.h"
#include "common/thread/Channel.h"

// Frame decoder sessions: one "video-decoder" thread per movie that probes
// it, then answers first-frame and frame-at-time requests in arrival order,
// keeping one FFmpeg frame stream running between requests.
namespace marvokel::decoder {

// The probe must arrive within this long of the thread's start.
inline constexpr std::chrono::seconds kProbeDeadline{10};
// How long a requester waits for one frame.
inline constexpr std::chrono::seconds kFrameAnswerTimeout{10};
// A running stream is reused for targets up to this far ahead of it.
inline constexpr double kStreamReuseWindow = 2.0;

enum class RequestKind : std::uint8_t { first_frame = 0, frame_at = 1, release = 2 };

// A frame, or the empty answer.
using FrameReply = std::optional<DecodedFrame>;

struct FrameRequest {
  RequestKind kind = RequestKind::frame_at;
  double time = 0.0;  // only for frame_at
  thread::Sender<FrameReply> reply;  // none for release
  // Fires when the requester releases its control sender: the request is abandoned.
  std::optional<thread::CancelReceiver> control;
  std::optional<thread::CancelReceiver> cancel1;
  std::optional<thread::CancelReceiver> cancel2;
};

using RequestSender = thread::Sender<FrameRequest>;
using RequestReceiver = thread::Receiver<FrameRequest>;

// The probe's result, or nothing when the probe failed.
using ProbeMessage = std::optional<VideoProbe>;

struct DecoderSession {
  RequestSender requests;
  thread::Receiver<ProbeMessage> probe;
  std::chrono::steady_clock::time_point deadline;
};

// An opened session; copies share the thread, which ends with the last copy.
struct VideoDecoder {
  RequestSender requests;
  double duration = 0.0;
  double frame_rate = 60.0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool has_audio = false;

  // Tells the thread to stop its FFmpeg stream until the next request.
  void release_stream() const;
};

struct ProbeFailed {};
// Opened, not yet (the session handed back for a later wait), or failed.
using ProbeWait = std::variant<VideoDecoder, DecoderSession, ProbeFailed>;

// The optional cancel receivers of a request or a wait.
using OptionalCancel = std::optional<thread::CancelReceiver>;

// Starts "video-decoder" for the movie; nothing when the thread cannot start.
std::optional<DecoderSession> spawn_decoder_thread(const std::filesystem::path& movie,
                                                   std::chrono::nanoseconds probe_deadline = kProbeDeadline,
                                                   StreamMemory memory = StreamMemory::normal);

ProbeWait wait_for_probe(DecoderSession session, const OptionalCancel& cancel1 = std::nullopt,
                         const OptionalCancel& cancel2 = std::nullopt);

// Spawns and waits for the probe (blocking, at most the probe deadline).
std::optional<VideoDecoder> open_video(const std::filesystem::path& movie,
                                       StreamMemory memory = StreamMemory::normal);

// Sends one request; the control sender to keep while it is wanted, or
// nothing when the decoder thread is gone.
std::optional<thread::CancelSender> restart_stream(const RequestSender& requests, RequestKind kind,
                                                   thread::Sender<FrameReply> reply, OptionalCancel cancel1,
                                                   double time, OptionalCancel cancel2);

struct FrameSession {
  thread::Receiver<FrameReply> replies;
  thread::CancelSender control;  // release to abandon the request
};

// A request (first_frame or frame_at) with its own unbounded reply channel.
std::optional<FrameSession> open_frame_session(const RequestSender& requests, RequestKind kind,
                                               OptionalCancel cancel1, double time);

// Waits for the session's one answer until `deadline`; nothing on time-out,
// closed channel or the empty answer.
std::optional<DecodedFrame> receive_frame(FrameSession& session, std::chrono::steady_clock::time_point deadline);

// The frame at max(t, 0), waited for up to `timeout`.
std::optional<DecodedFrame> open_stream_at(const RequestSender& requests, OptionalCancel cancel1, double t,
                                           std::chrono::nanoseconds timeout = kFrameAnswerTimeout);
std::optional<DecodedFrame> open_frame_session_default(const RequestSender& requests, double t);

// The preview's fetch: waits for the answer, a closed reply channel, either
// cancel receiver, or `timeout` after `start`.
std::optional<DecodedFrame> start_stream_at(const std::optional<VideoDecoder>& decoder, const OptionalCancel& cancel1,
                                            const OptionalCancel& cancel2, std::chrono::steady_clock::time_point start,
                                            double t, std::chrono::nanoseconds timeout = kFrameAnswerTimeout);

// Body of "video-decoder".
void decoder_thread_main(const std::filesystem::path& movie, RequestReceiver requests,
                         thread::Sender<ProbeMessage> probe, StreamMemory memory = StreamMemory::normal);

}  // namespace marvokel::decoder
