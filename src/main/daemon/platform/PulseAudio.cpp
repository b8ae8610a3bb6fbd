#include "daemon/platform/PulseAudio.h"

#include <pulse/pulseaudio.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <expected>
#include <string>
#include <utility>

#include "common/os/SharedLibrary.h"

namespace marvokel::daemon::pulse {
namespace {

constexpr const char* kClientName = "marvokel-daemon";
constexpr const char* kPulseLibrary = "libpulse.so.0";

// libpulse and what it pulls in (libsndfile and its codecs, ...) are loaded
// at the first connection to the sound server, not at the daemon's start:
// most sessions never list a microphone or record sound.
#define MARVOKEL_PULSE_FUNCTIONS(X) \
  X(pa_channel_map_init_extend) \
  X(pa_context_connect) \
  X(pa_context_disconnect) \
  X(pa_context_errno) \
  X(pa_context_get_server_info) \
  X(pa_context_get_source_info_list) \
  X(pa_context_get_state) \
  X(pa_context_new) \
  X(pa_context_set_state_callback) \
  X(pa_context_unref) \
  X(pa_operation_get_state) \
  X(pa_operation_unref) \
  X(pa_stream_connect_record) \
  X(pa_stream_cork) \
  X(pa_stream_disconnect) \
  X(pa_stream_drop) \
  X(pa_stream_get_latency) \
  X(pa_stream_get_sample_spec) \
  X(pa_stream_get_state) \
  X(pa_stream_new) \
  X(pa_stream_peek) \
  X(pa_stream_readable_size) \
  X(pa_stream_set_read_callback) \
  X(pa_stream_set_state_callback) \
  X(pa_stream_unref) \
  X(pa_stream_update_timing_info) \
  X(pa_strerror) \
  X(pa_threaded_mainloop_free) \
  X(pa_threaded_mainloop_get_api) \
  X(pa_threaded_mainloop_lock) \
  X(pa_threaded_mainloop_new) \
  X(pa_threaded_mainloop_signal) \
  X(pa_threaded_mainloop_start) \
  X(pa_threaded_mainloop_stop) \
  X(pa_threaded_mainloop_unlock) \
  X(pa_threaded_mainloop_wait)

struct PulseApi {
  os::SharedLibrary library;
#define MARVOKEL_PULSE_POINTER(name) decltype(&::name) name = nullptr;
  MARVOKEL_PULSE_FUNCTIONS(MARVOKEL_PULSE_POINTER)
#undef MARVOKEL_PULSE_POINTER
};

std::expected<PulseApi, std::string> loadPulse() {
  auto library = os::SharedLibrary::open(kPulseLibrary);
  if (!library) return std::unexpected(library.error());
  PulseApi api{.library = std::move(*library)};
  bool complete = true;
#define MARVOKEL_PULSE_BIND(name) complete = api.library.bind(api.name, #name) && complete;
  MARVOKEL_PULSE_FUNCTIONS(MARVOKEL_PULSE_BIND)
#undef MARVOKEL_PULSE_BIND
  if (!complete) return std::unexpected(std::string(kPulseLibrary) + " lacks a function the sound client needs");
  return api;
}

const std::expected<PulseApi, std::string>& loadedPulse() {
  static const std::expected<PulseApi, std::string> api = loadPulse();
  return api;
}

// Only after loadedPulse() succeeded (Connection::open checks).
const PulseApi& pa() { return *loadedPulse(); }

class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa().pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa().pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

}  // namespace

// A threaded main loop with a connected context; disconnects and frees on drop.
// Not file-local: the streams' states hold one.
class Connection {
 public:
  static std::expected<std::unique_ptr<Connection>, std::string> open() {
    if (const auto& api = loadedPulse(); !api) return std::unexpected(api.error());
    auto connection = std::unique_ptr<Connection>(new Connection());
    if (auto error = connection->connect()) return std::unexpected(*error);
    return connection;
  }

  ~Connection() {
    if (loop_) pa().pa_threaded_mainloop_stop(loop_);
    if (context_) {
      pa().pa_context_disconnect(context_);
      pa().pa_context_unref(context_);
    }
    if (loop_) pa().pa_threaded_mainloop_free(loop_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }

  std::string lastError() const { return pa().pa_strerror(pa().pa_context_errno(context_)); }

  // Waits, with the loop locked, until the operation has run its callbacks.
  void await(pa_operation* operation) {
    if (!operation) return;
    while (pa().pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa().pa_threaded_mainloop_wait(loop_);
    pa().pa_operation_unref(operation);
  }

 private:
  Connection() = default;

  std::optional<std::string> connect() {
    loop_ = pa().pa_threaded_mainloop_new();
    if (!loop_) return "cannot create the sound client loop";
    context_ = pa().pa_context_new(pa().pa_threaded_mainloop_get_api(loop_), kClientName);
    if (!context_) return "cannot create the sound client";
    pa().pa_context_set_state_callback(
        context_, [](pa_context*, void* loop) { pa().pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        loop_);
    if (pa().pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return lastError();
    if (pa().pa_threaded_mainloop_start(loop_) < 0) return "cannot start the sound client loop";
    LoopLock lock(loop_);
    for (;;) {
      const pa_context_state_t state = pa().pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return std::nullopt;
      if (!PA_CONTEXT_IS_GOOD(state)) return lastError();
      pa().pa_threaded_mainloop_wait(loop_);
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

namespace {

// Silences, disconnects and lets go of a stream; the loop must be locked.
void closeStream(pa_stream*& stream) {
  if (stream == nullptr) return;
  pa().pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa().pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa().pa_stream_disconnect(stream);
  pa().pa_stream_unref(stream);
  stream = nullptr;
}

struct ListContext {
  pa_threaded_mainloop* loop;
  PulseSources* result;
};

}  // namespace

std::expected<PulseSources, std::string> listPulseSources() {
  auto connection = Connection::open();
  if (!connection) return std::unexpected(connection.error());
  Connection& c = **connection;
  PulseSources result;
  ListContext list{c.loop(), &result};
  LoopLock lock(c.loop());
  c.await(pa().pa_context_get_server_info(
      c.context(),
      [](pa_context*, const pa_server_info* info, void* data) {
        auto* list = static_cast<ListContext*>(data);
        if (info && info->default_source_name && *info->default_source_name) {
          list->result->defaultSource = info->default_source_name;
        }
        pa().pa_threaded_mainloop_signal(list->loop, 0);
      },
      &list));
  c.await(pa().pa_context_get_source_info_list(
      c.context(),
      [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* list = static_cast<ListContext*>(data);
        if (eol == 0 && info) {
          list->result->sources.push_back({info->name ? info->name : "",
                                           info->description ? info->description : "",
                                           info->monitor_of_sink != PA_INVALID_INDEX});
        }
        pa().pa_threaded_mainloop_signal(list->loop, 0);
      },
      &list));
  return result;
}

struct PulseRecordStream::State {
  std::unique_ptr<Connection> connection;
  pa_stream* stream = nullptr;
  BufferHandler onBuffer;
  unsigned channels = 0;
  // The server hands over chunks of any size: whole buffers are gathered here.
  std::vector<float> pending;

  void collect(const float* samples, std::size_t count) {
    const std::size_t full = std::size_t{kFramesPerChunk} * channels;
    while (count > 0) {
      const std::size_t take = std::min(count, full - pending.size());
      pending.insert(pending.end(), samples, samples + take);
      samples += take;
      count -= take;
      if (pending.size() == full) {
        onBuffer(pending, channels);
        pending.clear();
      }
    }
  }
};

PulseRecordStream::PulseRecordStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

PulseRecordStream::~PulseRecordStream() {
  if (state_->stream) {
    LoopLock lock(state_->connection->loop());
    closeStream(state_->stream);
  }
  // The connection's loop thread ends with it, so no chunk arrives after this.
  state_->connection.reset();
}

std::expected<std::unique_ptr<PulseRecordStream>, std::string> PulseRecordStream::open(
    const std::optional<std::string>& source, BufferHandler onBuffer) {
  auto connection = Connection::open();
  if (!connection) return std::unexpected(connection.error());
  auto state = std::make_unique<State>();
  state->connection = std::move(*connection);
  state->onBuffer = std::move(onBuffer);
  // The result owns the state from here, so every way out below cleans up.
  std::unique_ptr<PulseRecordStream> result(new PulseRecordStream(std::move(state)));
  State& s = *result->state_;
  Connection& c = *s.connection;

  LoopLock lock(c.loop());
  // Rate and channels are the source's own: only the sample type is ours.
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 1};
  s.stream = pa().pa_stream_new(c.context(), "microphone level", &spec, nullptr);
  if (!s.stream) return std::unexpected(c.lastError());
  pa().pa_stream_set_state_callback(
      s.stream, [](pa_stream*, void* loop) { pa().pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
      c.loop());
  pa().pa_stream_set_read_callback(
      s.stream,
      [](pa_stream* stream, std::size_t, void* data) {
        auto* s = static_cast<State*>(data);
        while (pa().pa_stream_readable_size(stream) > 0) {
          const void* chunk = nullptr;
          std::size_t bytes = 0;
          if (pa().pa_stream_peek(stream, &chunk, &bytes) < 0 || bytes == 0) return;
          // A hole (no data) carries no samples to measure.
          if (chunk && s->channels > 0) s->collect(static_cast<const float*>(chunk), bytes / sizeof(float));
          pa().pa_stream_drop(stream);
        }
      },
      &s);
  const std::uint32_t bytesPerChunk = kFramesPerChunk * sizeof(float) * 2;
  const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                  static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), bytesPerChunk};
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_FIX_RATE | PA_STREAM_FIX_CHANNELS |
                                                    PA_STREAM_ADJUST_LATENCY);
  if (pa().pa_stream_connect_record(s.stream, source ? source->c_str() : nullptr, &attributes, flags) < 0) {
    return std::unexpected(c.lastError());
  }
  for (;;) {
    const pa_stream_state_t state = pa().pa_stream_get_state(s.stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return std::unexpected(c.lastError());
    pa().pa_threaded_mainloop_wait(c.loop());
  }
  s.channels = pa().pa_stream_get_sample_spec(s.stream)->channels;
  if (s.channels == 0) return std::unexpected(std::string("the source has no channels"));
  s.pending.reserve(std::size_t{kFramesPerChunk} * s.channels);
  return result;
}

}  // namespace marvokel::daemon::pulse

namespace marvokel::daemon::pulse {

namespace {

// Within this much, a buffer's server time is taken to continue the previous
// buffer exactly: the timing the server interpolates jitters by a few
// hundred microseconds, and following that jitter would cut or pad a sample
// at every buffer. Real gaps (holes, overruns, corks) are far longer.
constexpr std::int64_t kTimingToleranceNanoseconds = 4'000'000;

std::int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Fetches the stream's timing from the server now; the loop must be locked.
void awaitTimingInfo(Connection& c, pa_stream* stream) {
  c.await(pa().pa_stream_update_timing_info(
      stream, [](pa_stream*, int, void* loop) { pa().pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
      c.loop()));
}

std::int64_t framesToNanoseconds(std::int64_t frames, unsigned rate) {
  return frames * 1'000'000'000 / static_cast<std::int64_t>(rate);
}

}  // namespace

struct PulseCaptureStream::State {
  std::unique_ptr<Connection> connection;
  pa_stream* stream = nullptr;
  Format format;
  BufferHandler onBuffer;
  ErrorHandler onError;
  bool connected = false;  // ready once: failures before that are answered by `open`
  bool closing = false;    // set under the loop lock before we disconnect ourselves
  bool reported = false;   // one error report per stream
  std::vector<float> pending;
  std::int64_t pendingStart = 0;
  std::optional<std::int64_t> expectedNext;  // where the next fragment starts when nothing was lost

  void report(const std::string& message) {
    if (!connected || closing || reported) return;
    reported = true;
    if (onError) onError(message);
  }

  // Where the oldest unread frame was captured, by the server's timing.
  std::int64_t readPointerTime(pa_stream* s) {
    const std::int64_t now = monotonicNanoseconds();
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa().pa_stream_get_latency(s, &latency, &negative) == 0) {
      const std::int64_t ns = static_cast<std::int64_t>(latency) * 1000;
      return negative ? now + ns : now - ns;
    }
    // No timing yet: everything readable was captured just before now.
    const std::size_t bytes = pa().pa_stream_readable_size(s);
    const std::int64_t frames = bytes == static_cast<std::size_t>(-1) ? 0 : bytes / (sizeof(float) * format.channels);
    return now - framesToNanoseconds(frames, format.rate);
  }

  // Hands over a partly filled buffer when what follows does not continue it.
  void flush() {
    if (!pending.empty()) onBuffer({pending, format.channels, format.rate, pendingStart});
    pending.clear();
  }

  void take(const float* samples, std::size_t frames, std::int64_t start) {
    const std::size_t full = std::size_t{kFramesPerBuffer} * format.channels;
    std::size_t offset = 0;
    while (offset < frames) {
      if (pending.empty()) pendingStart = start + framesToNanoseconds(static_cast<std::int64_t>(offset), format.rate);
      const std::size_t room = (full - pending.size()) / format.channels;
      const std::size_t n = std::min(room, frames - offset);
      pending.insert(pending.end(), samples + offset * format.channels, samples + (offset + n) * format.channels);
      offset += n;
      if (pending.size() == full) {
        onBuffer({pending, format.channels, format.rate, pendingStart});
        pending.clear();
      }
    }
  }

  void read(pa_stream* s) {
    while (pa().pa_stream_readable_size(s) > 0) {
      const std::int64_t serverTime = readPointerTime(s);
      const void* data = nullptr;
      std::size_t bytes = 0;
      if (pa().pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
      const std::size_t frames = bytes / (sizeof(float) * format.channels);
      if (data == nullptr) {
        // A hole: those frames were lost. What follows starts anew.
        flush();
        expectedNext.reset();
      } else {
        std::int64_t start = serverTime;
        if (expectedNext && std::llabs(serverTime - *expectedNext) <= kTimingToleranceNanoseconds) start = *expectedNext;
        if (expectedNext && start != *expectedNext) flush();  // a gap or an overlap ends the buffer being filled
        take(static_cast<const float*>(data), frames, start);
        expectedNext = start + framesToNanoseconds(static_cast<std::int64_t>(frames), format.rate);
      }
      pa().pa_stream_drop(s);
    }
  }
};

PulseCaptureStream::PulseCaptureStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

PulseCaptureStream::~PulseCaptureStream() {
  if (state_->connection) {
    LoopLock lock(state_->connection->loop());
    state_->closing = true;
    pa().pa_context_set_state_callback(state_->connection->context(), nullptr, nullptr);
    closeStream(state_->stream);
  }
  // The loop thread ends with the connection, so no callback runs after this.
  state_->connection.reset();
}

std::expected<std::unique_ptr<PulseCaptureStream>, std::string> PulseCaptureStream::open(
    const std::string& source, Format format, const std::string& streamName, bool followSource,
    BufferHandler onBuffer, ErrorHandler onError) {
  if (format.rate == 0 || format.channels == 0) return std::unexpected(std::string("invalid sample format"));
  auto connection = Connection::open();
  if (!connection) return std::unexpected(connection.error());
  auto state = std::make_unique<State>();
  state->connection = std::move(*connection);
  state->format = format;
  state->onBuffer = std::move(onBuffer);
  state->onError = std::move(onError);
  std::unique_ptr<PulseCaptureStream> result(new PulseCaptureStream(std::move(state)));
  State& s = *result->state_;
  Connection& c = *s.connection;

  LoopLock lock(c.loop());
  pa().pa_context_set_state_callback(
      c.context(),
      [](pa_context* context, void* data) {
        auto* s = static_cast<State*>(data);
        pa().pa_threaded_mainloop_signal(s->connection->loop(), 0);
        if (!PA_CONTEXT_IS_GOOD(pa().pa_context_get_state(context))) {
          s->report(std::string("The sound server connection ended: ") + pa().pa_strerror(pa().pa_context_errno(context)));
        }
      },
      &s);
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, format.rate, static_cast<std::uint8_t>(format.channels)};
  pa_channel_map map;
  pa().pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
  s.stream = pa().pa_stream_new(c.context(), streamName.c_str(), &spec, &map);
  if (!s.stream) return std::unexpected(c.lastError());
  pa().pa_stream_set_state_callback(
      s.stream,
      [](pa_stream* stream, void* data) {
        auto* s = static_cast<State*>(data);
        pa().pa_threaded_mainloop_signal(s->connection->loop(), 0);
        const pa_stream_state_t state = pa().pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
          s->report(std::string("The recording from the sound server ended: ") +
                    pa().pa_strerror(pa().pa_context_errno(s->connection->context())));
        }
      },
      &s);
  pa().pa_stream_set_read_callback(
      s.stream, [](pa_stream* stream, std::size_t, void* data) { static_cast<State*>(data)->read(stream); }, &s);
  const std::uint32_t fragment = kFramesPerBuffer * sizeof(float) * format.channels;
  const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                  static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), fragment};
  auto flags = PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
               PA_STREAM_AUTO_TIMING_UPDATE;
  if (!followSource) flags |= PA_STREAM_DONT_MOVE;
  if (pa().pa_stream_connect_record(s.stream, source.c_str(), &attributes, static_cast<pa_stream_flags_t>(flags)) < 0) {
    return std::unexpected(c.lastError());
  }
  for (;;) {
    const pa_stream_state_t state = pa().pa_stream_get_state(s.stream);
    if (state == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(state)) return std::unexpected(c.lastError());
    pa().pa_threaded_mainloop_wait(c.loop());
  }
  s.connected = true;
  // Stamps need the server's timing from the first buffer on.
  awaitTimingInfo(c, s.stream);
  s.pending.reserve(std::size_t{kFramesPerBuffer} * format.channels);
  return result;
}

bool PulseCaptureStream::setCorked(bool corked) {
  Connection& c = *state_->connection;
  LoopLock lock(c.loop());
  if (!state_->stream || pa().pa_stream_get_state(state_->stream) != PA_STREAM_READY) return false;
  struct Wait {
    pa_threaded_mainloop* loop;
    bool ok = false;
  } wait{c.loop()};
  c.await(pa().pa_stream_cork(
      state_->stream, corked ? 1 : 0,
      [](pa_stream*, int success, void* data) {
        auto* w = static_cast<Wait*>(data);
        w->ok = success != 0;
        pa().pa_threaded_mainloop_signal(w->loop, 0);
      },
      &wait));
  // Nothing recorded across a cork continues what came before it.
  state_->pending.clear();
  state_->expectedNext.reset();
  if (!corked) awaitTimingInfo(c, state_->stream);
  return wait.ok;
}

}  // namespace marvokel::daemon::pulse
