#include "app/video/decoder/VideoDecoder.h"

#include <cmath>
#include <system_error>
#include <thread>

#include "app/video/decoder/FrameStream.h"
#include "app/video/tools/FfmpegTool.h"
#include "common/thread/ThreadName.h"

namespace marvokel::decoder {

namespace {

using Clock = std::chrono::steady_clock;

bool fired(const OptionalCancel& c) { return c && c->fired(); }

void watch(const OptionalCancel& c, const std::shared_ptr<thread::Waker>& waker) {
  if (c) c->watch(waker);
}

enum class Abandon { none, control, optional };

Abandon abandoned(const FrameRequest& request) {
  if (fired(request.control)) return Abandon::control;
  if (fired(request.cancel1) || fired(request.cancel2)) return Abandon::optional;
  return Abandon::none;
}

void watch_request(const FrameRequest& request, const std::shared_ptr<thread::Waker>& waker) {
  watch(request.control, waker);
  watch(request.cancel1, waker);
  watch(request.cancel2, waker);
}

void answer(const FrameRequest& request, FrameReply reply) { (void)request.reply.try_send(std::move(reply)); }

// The next message of the stream, unless the request is abandoned first.
// Nothing with Abandon::none means the stream has ended.
std::pair<Abandon, std::optional<TimedFrame>> next_frame(FrameStream& stream, const FrameRequest& request) {
  auto waker = std::make_shared<thread::Waker>();
  watch_request(request, waker);
  stream.frames().watch(waker);
  for (;;) {
    const auto seen = waker->generation();
    if (const Abandon a = abandoned(request); a != Abandon::none) return {a, std::nullopt};
    auto message = stream.frames().try_recv();
    if (message) {
      if (!*message) return {Abandon::none, std::nullopt};
      return {Abandon::none, std::move(**message)};
    }
    if (message.error() == thread::ChannelError::closed) return {Abandon::none, std::nullopt};
    waker->wait(seen, std::nullopt);
  }
}

void set_current_frame(FrameStream& stream, TimedFrame frame) { stream.current = std::move(frame); }

// Moves the stream up to target T; returns who abandoned it, if anyone.
Abandon advance_stream(FrameStream& stream, double target, const FrameRequest& request) {
  if (stream.look_ahead && stream.look_ahead->time <= target) {
    set_current_frame(stream, std::move(*stream.look_ahead));
    stream.look_ahead.reset();
  }
  if (stream.look_ahead) return Abandon::none;
  for (;;) {
    auto [by, frame] = next_frame(stream, request);
    if (by != Abandon::none) return by;
    if (!frame) return Abandon::none;
    if (frame->time <= target) {
      set_current_frame(stream, std::move(*frame));
      continue;
    }
    stream.look_ahead = std::move(*frame);
    return Abandon::none;
  }
}

// The decoder thread's fixed inputs and its one stream slot.
struct DecoderThread {
  std::filesystem::path ffmpeg;
  std::filesystem::path movie;
  VideoProbe probe;
  double frame_duration = 1.0 / 60.0;
  StreamMemory memory = StreamMemory::normal;

  std::optional<FrameStream> stream;
  bool fallback = false;
  double fallback_position = 0.0;

  bool start(double seek, double trim_start, bool trim) {
    stream.reset();
    stream = spawn_frame_stream(ffmpeg, movie, probe, seek, trim_start, trim, memory);
    return stream.has_value();
  }

  void first_frame(const FrameRequest& request) {
    if (abandoned(request) != Abandon::none) return answer(request, std::nullopt);
    fallback = false;
    if (!start(0.0, 0.0, false)) return answer(request, std::nullopt);
    auto [by, frame] = next_frame(*stream, request);
    if (by != Abandon::none || !frame) {
      stream.reset();
      return answer(request, std::nullopt);
    }
    DecodedFrame shown = frame->frame;
    stream->look_ahead = std::move(*frame);
    answer(request, std::move(shown));
  }

  void frame_at(const FrameRequest& request) {
    if (abandoned(request) != Abandon::none) return answer(request, std::nullopt);
    // A frame stamped t, or rounded to just after it, counts as at or before it.
    const double target = std::max(request.time, 0.0) + kFrameStampTolerance;

    if (stream) {
      if (stream->look_ahead && stream->look_ahead->time <= target) {
        set_current_frame(*stream, std::move(*stream->look_ahead));
        stream->look_ahead.reset();
      }
      const double position = stream->position();
      if (!(position <= target && target - position <= kStreamReuseWindow)) stream.reset();
    }
    if (!stream) {
      const double s = std::max(target - kStreamReuseWindow, 0.0);
      const double trim_start = target - frame_duration + probe.start_time;
      const bool trim = target - frame_duration > 0 && trim_start > 0 && std::isfinite(trim_start);
      fallback = s > 0 || trim;
      fallback_position = s;
      if (!start(s > 0 ? target : 0.0, trim_start, trim)) return answer(request, std::nullopt);
    }

    Abandon by = advance_stream(*stream, target, request);
    if (stream->current) {
      fallback = false;
    } else if (by == Abandon::none && fallback) {
      // The seek landed past the target (or the trim dropped everything):
      // decode from the fallback position instead.
      fallback = false;
      if (!start(fallback_position, 0.0, false)) return answer(request, std::nullopt);
      by = advance_stream(*stream, target, request);
    }

    const std::optional<TimedFrame>& shown = stream->current ? stream->current : stream->look_ahead;
    if (by != Abandon::none || !shown) {
      answer(request, std::nullopt);
    } else {
      answer(request, shown->frame);
    }
    const bool keep = (by == Abandon::none && shown) || by == Abandon::optional;
    if (!keep) stream.reset();
  }
};

}  // namespace

void VideoDecoder::release_stream() const { (void)requests.try_send(FrameRequest{RequestKind::release, 0.0, {}, {}, {}, {}}); }

void decoder_thread_main(const std::filesystem::path& movie, RequestReceiver requests,
                         thread::Sender<ProbeMessage> probe_sender, StreamMemory memory) {
  DecoderThread state;
  state.memory = memory;
  state.ffmpeg = video::ffmpeg_path();
  state.movie = movie;
  auto probe = probe_video(state.ffmpeg, movie);
  if (!probe) {
    probe_sender.send(std::nullopt);
    return;
  }
  state.probe = *probe;
  probe_sender.send(*probe);
  probe_sender.reset();
  state.frame_duration = frame_duration(*probe);

  while (auto request = requests.recv()) {
    switch (request->kind) {
      case RequestKind::release:
        state.stream.reset();
        break;
      case RequestKind::first_frame:
        state.first_frame(*request);
        break;
      case RequestKind::frame_at:
        state.frame_at(*request);
        break;
    }
  }
  state.stream.reset();
}

std::optional<DecoderSession> spawn_decoder_thread(const std::filesystem::path& movie,
                                                   std::chrono::nanoseconds probe_deadline, StreamMemory memory) {
  auto [request_sender, request_receiver] = thread::make_channel<FrameRequest>(0);
  auto [probe_sender, probe_receiver] = thread::make_channel<ProbeMessage>(1);
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(probe_deadline);
  try {
    std::thread([movie, memory, requests = std::move(request_receiver), probe = std::move(probe_sender)]() mutable {
      thread::set_current_name("video-decoder");
      decoder_thread_main(movie, std::move(requests), std::move(probe), memory);
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return DecoderSession{std::move(request_sender), std::move(probe_receiver), deadline};
}

ProbeWait wait_for_probe(DecoderSession session, const OptionalCancel& cancel1, const OptionalCancel& cancel2) {
  auto waker = std::make_shared<thread::Waker>();
  watch(cancel1, waker);
  watch(cancel2, waker);
  session.probe.watch(waker);
  for (;;) {
    const auto seen = waker->generation();
    if (fired(cancel1)) return session;
    auto message = session.probe.try_recv();
    if (message) {
      const ProbeMessage& probe = *message;
      if (!probe || probe->width == 0 || probe->height == 0) return ProbeFailed{};
      return VideoDecoder{std::move(session.requests), probe->duration, probe->frame_rate,
                          probe->width,                probe->height,   probe->has_audio};
    }
    if (message.error() == thread::ChannelError::closed) return ProbeFailed{};
    if (fired(cancel2)) return session;
    if (Clock::now() >= session.deadline) return ProbeFailed{};
    waker->wait(seen, session.deadline);
  }
}

std::optional<VideoDecoder> open_video(const std::filesystem::path& movie, StreamMemory memory) {
  auto session = spawn_decoder_thread(movie, kProbeDeadline, memory);
  if (!session) return std::nullopt;
  auto result = wait_for_probe(std::move(*session));
  if (auto* decoder = std::get_if<VideoDecoder>(&result)) return std::move(*decoder);
  return std::nullopt;
}

std::optional<thread::CancelSender> restart_stream(const RequestSender& requests, RequestKind kind,
                                                   thread::Sender<FrameReply> reply, OptionalCancel cancel1,
                                                   double time, OptionalCancel cancel2) {
  auto [control_sender, control_receiver] = thread::make_cancel_channel();
  FrameRequest request{kind, time, std::move(reply), std::move(control_receiver), std::move(cancel1),
                       std::move(cancel2)};
  if (!requests.try_send(std::move(request))) return std::nullopt;
  return std::move(control_sender);
}

std::optional<FrameSession> open_frame_session(const RequestSender& requests, RequestKind kind,
                                               OptionalCancel cancel1, double time) {
  auto [reply_sender, reply_receiver] = thread::make_channel<FrameReply>(0);
  auto control = restart_stream(requests, kind, std::move(reply_sender), std::move(cancel1), time, std::nullopt);
  if (!control) return std::nullopt;
  return FrameSession{std::move(reply_receiver), std::move(*control)};
}

std::optional<DecodedFrame> receive_frame(FrameSession& session, Clock::time_point deadline) {
  auto reply = session.replies.recv_until(deadline);
  if (!reply) return std::nullopt;
  return std::move(*reply);
}

std::optional<DecodedFrame> open_stream_at(const RequestSender& requests, OptionalCancel cancel1, double t,
                                           std::chrono::nanoseconds timeout) {
  auto session = open_frame_session(requests, RequestKind::frame_at, std::move(cancel1), std::max(t, 0.0));
  if (!session) return std::nullopt;
  // Dropping the session afterwards abandons the request if it still waits.
  return receive_frame(*session, Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout));
}

std::optional<DecodedFrame> open_frame_session_default(const RequestSender& requests, double t) {
  return open_stream_at(requests, std::nullopt, t);
}

std::optional<DecodedFrame> start_stream_at(const std::optional<VideoDecoder>& decoder, const OptionalCancel& cancel1,
                                            const OptionalCancel& cancel2, Clock::time_point start, double t,
                                            std::chrono::nanoseconds timeout) {
  if (!decoder) return std::nullopt;
  if (!cancel2) return open_stream_at(decoder->requests, cancel1, t, timeout);
  auto [reply_sender, replies] = thread::make_channel<FrameReply>(1);
  auto control =
      restart_stream(decoder->requests, RequestKind::frame_at, std::move(reply_sender), cancel1, std::max(t, 0.0), cancel2);
  if (!control) return std::nullopt;
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(timeout);
  auto waker = std::make_shared<thread::Waker>();
  replies.watch(waker);
  watch(cancel1, waker);
  watch(cancel2, waker);
  for (;;) {
    const auto seen = waker->generation();
    auto reply = replies.try_recv();
    if (reply) return std::move(*reply);
    if (reply.error() == thread::ChannelError::closed) return std::nullopt;
    if (fired(cancel1) || fired(cancel2)) return std::nullopt;
    if (Clock::now() >= deadline) return std::nullopt;
    waker->wait(seen, deadline);
  }
}

}  // namespace marvokel::decoder
