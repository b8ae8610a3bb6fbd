#include <atomic>
#include <mutex>
#include <utility>

#include "daemon/platform/PulseAudio.h"
#include "daemon/platform/PulseAudioChunks.h"
#include "daemon/recording/MicrophoneCapture.h"

namespace marvokel::daemon {

namespace {

constexpr pulse::PulseCaptureStream::Format kMicrophoneFormat{48000, 2};
constexpr const char* kStreamName = "microphone recording";

class PulseMicrophoneCapture final : public MicrophoneCapture {
 public:
  PulseMicrophoneCapture(MicrophoneDevice device, std::function<void(const media::AudioChunk&)> onSamples,
                         thread::SerialQueue& micQueue, std::function<void(std::string)> onRuntimeError)
      : device_(std::move(device)),
        onSamples_(std::move(onSamples)),
        micQueue_(micQueue),
        onRuntimeError_(std::move(onRuntimeError)) {}

  std::optional<std::string> connect() {
    auto stream = openOn(device_);
    if (!stream) return stream.error();
    stream_ = std::move(*stream);
    return std::nullopt;
  }

  ~PulseMicrophoneCapture() override {
    std::unique_ptr<pulse::PulseCaptureStream> stream;
    {
      std::lock_guard lock(mutex_);
      stream = std::move(stream_);
    }
  }

  void start() override {
    std::lock_guard lock(mutex_);
    running_ = true;
    if (stream_) stream_->setCorked(false);
  }

  void stop() override {
    std::lock_guard lock(mutex_);
    running_ = false;
    if (stream_) stream_->setCorked(true);
  }

  std::optional<std::string> switchDevice(const MicrophoneDevice& device) override {
    auto replacement = openOn(device);
    if (!replacement) return replacement.error();
    std::unique_ptr<pulse::PulseCaptureStream> old;
    {
      std::lock_guard lock(mutex_);
      if (running_) (*replacement)->setCorked(false);
      old = std::exchange(stream_, std::move(*replacement));
      device_ = device;
    }
    // Dropped outside the lock: its loop thread may be waiting for it.
    old.reset();
    return std::nullopt;
  }

  MicrophoneDevice device() const override {
    std::lock_guard lock(mutex_);
    return device_;
  }

  const media::Clock* synchronizationClock() const override { return &media::monotonicClock(); }

 private:
  std::expected<std::unique_ptr<pulse::PulseCaptureStream>, std::string> openOn(const MicrophoneDevice& device) {
    // A source that goes away fails the stream (reported), rather than
    // moving it silently to another microphone.
    auto onSamples = onSamples_;
    thread::SerialQueue* queue = &micQueue_;
    auto reported = reported_;
    auto onRuntimeError = onRuntimeError_;
    return pulse::PulseCaptureStream::open(
        device.uniqueID, kMicrophoneFormat, kStreamName, /*followSource=*/false,
        [onSamples, queue](const pulse::PulseCaptureStream::Buffer& buffer) {
          queue->async([onSamples, chunk = pulse::audioChunkOf(buffer)] { onSamples(chunk); });
        },
        [queue, reported, onRuntimeError](std::string message) {
          if (reported->exchange(true)) return;
          queue->async([onRuntimeError, message = std::move(message)] {
            if (onRuntimeError) onRuntimeError(message);
          });
        });
  }

  mutable std::mutex mutex_;  // guards the fields below
  MicrophoneDevice device_;
  std::unique_ptr<pulse::PulseCaptureStream> stream_;
  bool running_ = false;

  const std::function<void(const media::AudioChunk&)> onSamples_;
  thread::SerialQueue& micQueue_;
  const std::function<void(std::string)> onRuntimeError_;
  const std::shared_ptr<std::atomic<bool>> reported_ = std::make_shared<std::atomic<bool>>(false);
};

class PulseMicrophoneSystem final : public MicrophoneSystem {
 public:
  std::vector<MicrophoneDevice> devices() override {
    std::vector<MicrophoneDevice> result;
    if (auto sources = pulse::listPulseSources()) {
      for (const auto& source : sources->sources) {
        if (!source.monitor) result.push_back({source.name, source.description});
      }
    }
    return result;
  }

  std::optional<MicrophoneDevice> defaultDevice() override {
    auto sources = pulse::listPulseSources();
    if (!sources || !sources->defaultSource) return std::nullopt;
    for (const auto& source : sources->sources) {
      // A monitor as the server's default source is no microphone.
      if (source.name == *sources->defaultSource && !source.monitor) {
        return MicrophoneDevice{source.name, source.description};
      }
    }
    return std::nullopt;
  }

  std::expected<std::unique_ptr<MicrophoneCapture>, std::string> open(
      const MicrophoneDevice& device, std::function<void(const media::AudioChunk&)> onSamples,
      thread::SerialQueue& micQueue, std::function<void(std::string)> onRuntimeError) override {
    auto capture =
        std::make_unique<PulseMicrophoneCapture>(device, std::move(onSamples), micQueue, std::move(onRuntimeError));
    if (auto error = capture->connect()) return std::unexpected(*error);
    return capture;
  }
};

}  // namespace

std::shared_ptr<MicrophoneSystem> pulseMicrophoneSystem() { return std::make_shared<PulseMicrophoneSystem>(); }

}  // namespace marvokel::daemon
