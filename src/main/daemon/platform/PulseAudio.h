#pragma once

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

}  // namespace marvokel::daemon::pulse
