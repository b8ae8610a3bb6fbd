#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace marvokel::daemon::pulse {

// One capture source of the sound server.
struct PulseSource {
  std::string name;         // stable, what a stream connects to
  std::string description;  // for people
  bool monitor = false;     // the loop-back of an output, not a microphone
};

struct PulseSources {
  std::vector<PulseSource> sources;  // in the server's order
  std::optional<std::string> defaultSource;
};

// The server's sources and its default source; an error text when no server answers.
std::expected<PulseSources, std::string> listPulseSources();

// A float record stream on one source (or the default). Every
// `kFramesPerChunk` frames go to `onBuffer` on the client's own thread,
// interleaved, with the channel count. Stops and disconnects when dropped.
class PulseRecordStream {
 public:
  using BufferHandler = std::function<void(std::span<const float> samples, unsigned channels)>;

  // Frames per delivered buffer.
  static constexpr unsigned kFramesPerChunk = 1024;

  static std::expected<std::unique_ptr<PulseRecordStream>, std::string> open(
      const std::optional<std::string>& source, BufferHandler onBuffer);
  ~PulseRecordStream();
  PulseRecordStream(const PulseRecordStream&) = delete;
  PulseRecordStream& operator=(const PulseRecordStream&) = delete;

  struct State;

 private:
  explicit PulseRecordStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A float record stream for recording: a fixed rate and channel count,
// every buffer stamped with the CLOCK_MONOTONIC time of its first frame
// (from the server's timing, not from a count of samples, so that gaps and
// overlaps show). Created corked: `setCorked(false)` starts the flow.
class PulseCaptureStream {
 public:
  struct Format {
    unsigned rate = 48000;
    unsigned channels = 2;
  };
  struct Buffer {
    std::span<const float> samples;  // interleaved
    unsigned channels = 0;
    unsigned rate = 0;
    std::int64_t startNanoseconds = 0;  // CLOCK_MONOTONIC
  };
  // Both on the client's own thread.
  using BufferHandler = std::function<void(const Buffer&)>;
  using ErrorHandler = std::function<void(std::string)>;

  // Frames per delivered buffer (about 21 ms at 48 kHz).
  static constexpr unsigned kFramesPerBuffer = 1024;

  // `source` is a source name or a special name such as "@DEFAULT_MONITOR@".
  // With `followSource` false the stream fails (and `onError` hears of it)
  // when its source goes away, instead of moving to another one.
  static std::expected<std::unique_ptr<PulseCaptureStream>, std::string> open(
      const std::string& source, Format format, const std::string& streamName, bool followSource,
      BufferHandler onBuffer, ErrorHandler onError);
  ~PulseCaptureStream();
  PulseCaptureStream(const PulseCaptureStream&) = delete;
  PulseCaptureStream& operator=(const PulseCaptureStream&) = delete;

  // A corked stream records nothing; the samples of the pause are not delivered.
  bool setCorked(bool corked);

  struct State;

 private:
  explicit PulseCaptureStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace marvokel::daemon::pulse
