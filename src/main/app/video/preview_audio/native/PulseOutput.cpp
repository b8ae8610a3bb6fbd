#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/video/preview_audio/AudioOutput.h"
#include "app/video/audio/AudioTrack.h"
#include "common/os/SharedLibrary.h"

// The preview's output stream on the PulseAudio server: one float32 48 kHz
// stereo playback stream, filled on the mainloop's thread.
namespace marvokel::preview_audio {

namespace {

// The client library and its codecs are loaded when the preview first plays
// sound, not at start, where the tray would wait for them.
#define MARVOKEL_PULSE_FUNCTIONS(X) \
  X(pa_context_connect) \
  X(pa_context_disconnect) \
  X(pa_context_errno) \
  X(pa_context_get_state) \
  X(pa_context_new) \
  X(pa_context_set_state_callback) \
  X(pa_context_unref) \
  X(pa_operation_unref) \
  X(pa_stream_connect_playback) \
  X(pa_stream_disconnect) \
  X(pa_stream_flush) \
  X(pa_stream_get_state) \
  X(pa_stream_new) \
  X(pa_stream_set_state_callback) \
  X(pa_stream_set_write_callback) \
  X(pa_stream_unref) \
  X(pa_stream_write) \
  X(pa_strerror) \
  X(pa_threaded_mainloop_free) \
  X(pa_threaded_mainloop_get_api) \
  X(pa_threaded_mainloop_lock) \
  X(pa_threaded_mainloop_new) \
  X(pa_threaded_mainloop_set_name) \
  X(pa_threaded_mainloop_signal) \
  X(pa_threaded_mainloop_start) \
  X(pa_threaded_mainloop_stop) \
  X(pa_threaded_mainloop_unlock) \
  X(pa_threaded_mainloop_wait) \
  X(pa_usec_to_bytes)

struct PulseApi {
  os::SharedLibrary library;
#define MARVOKEL_PULSE_POINTER(name) decltype(&::name) name = nullptr;
  MARVOKEL_PULSE_FUNCTIONS(MARVOKEL_PULSE_POINTER)
#undef MARVOKEL_PULSE_POINTER
};

std::expected<PulseApi, std::string> load_pulse() {
  auto library = os::SharedLibrary::open("libpulse.so.0");
  if (!library) return std::unexpected(library.error());
  PulseApi api{.library = std::move(*library)};
  bool complete = true;
#define MARVOKEL_PULSE_BIND(name) complete = api.library.bind(api.name, #name) && complete;
  MARVOKEL_PULSE_FUNCTIONS(MARVOKEL_PULSE_BIND)
#undef MARVOKEL_PULSE_BIND
  if (!complete) return std::unexpected(std::string("libpulse.so.0 lacks a function the preview's sound needs"));
  return api;
}

const std::expected<PulseApi, std::string>& loaded_pulse() {
  static const std::expected<PulseApi, std::string> api = load_pulse();
  return api;
}

// Only after loaded_pulse() succeeded.
const PulseApi& pulse() { return *loaded_pulse(); }

// Short buffering so that seeks and 120 ms scrubs are heard at once.
constexpr std::chrono::milliseconds kTargetLatency{50};
constexpr std::chrono::seconds kConnectTimeLimit{5};

class PulseOutput final : public PlaybackStream {
 public:
  explicit PulseOutput(StreamFill fill) : fill_(std::move(fill)) {}

  ~PulseOutput() override {
    if (!mainloop_) return;
    pulse().pa_threaded_mainloop_stop(mainloop_);
    if (stream_) {
      pulse().pa_stream_disconnect(stream_);
      pulse().pa_stream_unref(stream_);
    }
    if (context_) {
      pulse().pa_context_disconnect(context_);
      pulse().pa_context_unref(context_);
    }
    pulse().pa_threaded_mainloop_free(mainloop_);
  }

  std::expected<void, std::string> open() {
    mainloop_ = pulse().pa_threaded_mainloop_new();
    if (!mainloop_) return std::unexpected(std::string("could not create the PulseAudio main loop"));
    pulse().pa_threaded_mainloop_set_name(mainloop_, "preview-audio");
    context_ = pulse().pa_context_new(pulse().pa_threaded_mainloop_get_api(mainloop_), "Marvokel preview");
    if (!context_) return std::unexpected(std::string("could not create a PulseAudio context"));
    pulse().pa_context_set_state_callback(context_, &PulseOutput::on_context_state, this);
    if (pulse().pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return error_text();
    if (pulse().pa_threaded_mainloop_start(mainloop_) < 0) return std::unexpected(std::string("could not start the PulseAudio thread"));

    Lock lock(mainloop_);
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeLimit;
    for (;;) {
      const pa_context_state_t state = pulse().pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return error_text();
      if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(std::string("connection timed out"));
      pulse().pa_threaded_mainloop_wait(mainloop_);
    }
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(audio::kSampleRate),
                              static_cast<std::uint8_t>(audio::kChannels)};
    stream_ = pulse().pa_stream_new(context_, "Preview", &spec, nullptr);
    if (!stream_) return error_text();
    pulse().pa_stream_set_state_callback(stream_, &PulseOutput::on_stream_state, this);
    pulse().pa_stream_set_write_callback(stream_, &PulseOutput::on_write, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pulse().pa_usec_to_bytes(
        static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(kTargetLatency).count()), &spec));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    if (pulse().pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
      return error_text();
    for (;;) {
      const pa_stream_state_t state = pulse().pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) break;
      if (!PA_STREAM_IS_GOOD(state)) return error_text();
      if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(std::string("stream timed out"));
      pulse().pa_threaded_mainloop_wait(mainloop_);
    }
    return {};
  }

  void flush() override {
    Lock lock(mainloop_);
    if (stream_ && pulse().pa_stream_get_state(stream_) == PA_STREAM_READY) {
      if (pa_operation* op = pulse().pa_stream_flush(stream_, nullptr, nullptr)) pulse().pa_operation_unref(op);
    }
  }

 private:
  struct Lock {
    explicit Lock(pa_threaded_mainloop* loop) : loop(loop) { pulse().pa_threaded_mainloop_lock(loop); }
    ~Lock() { pulse().pa_threaded_mainloop_unlock(loop); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    pa_threaded_mainloop* loop;
  };

  std::unexpected<std::string> error_text() const {
    return std::unexpected(std::string(pulse().pa_strerror(context_ ? pulse().pa_context_errno(context_) : PA_ERR_UNKNOWN)));
  }

  static void on_context_state(pa_context*, void* self) {
    pulse().pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->mainloop_, 0);
  }
  static void on_stream_state(pa_stream*, void* self) {
    pulse().pa_threaded_mainloop_signal(static_cast<PulseOutput*>(self)->mainloop_, 0);
  }
  static void on_write(pa_stream* stream, std::size_t bytes, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    const std::size_t frame_bytes = sizeof(float) * audio::kChannels;
    bytes -= bytes % frame_bytes;
    if (bytes == 0) return;
    output->scratch_.resize(bytes / sizeof(float));
    output->fill_(output->scratch_.data(), output->scratch_.size());
    pulse().pa_stream_write(stream, output->scratch_.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
  }

  StreamFill fill_;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::vector<float> scratch_;  // used only on the mainloop thread
};

}  // namespace

std::expected<std::unique_ptr<PlaybackStream>, std::string> open_default_stream(StreamFill fill) {
  if (!loaded_pulse()) return std::unexpected(loaded_pulse().error());
  auto output = std::make_unique<PulseOutput>(std::move(fill));
  if (auto opened = output->open(); !opened) return std::unexpected(opened.error());
  return output;
}

}  // namespace marvokel::preview_audio
