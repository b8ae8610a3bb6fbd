#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/video/preview_audio/PreviewSource.h"

// The audio output the preview plays through: one stream whose mixer sums any
// number of sinks, each playing queued sources with its own volume and pause.
// The mixer is ours; the platform stream only pulls mixed float samples from
// it on its own thread.
namespace marvokel::preview_audio {

class SinkMixer;

// One sink of the mixer. Its controls are safe from any thread; they take
// effect for the next samples the output thread pulls.
class AudioSink {
 public:
  explicit AudioSink(std::shared_ptr<SinkMixer> mixer);
  void append(PreviewSource source);
  void set_volume(float volume);
  float volume() const;
  void pause();
  void resume();
  bool paused() const;
  // Seeks the current source; false when the sink holds none. Returns once
  // the output has applied it (buffered samples are dropped).
  bool seek(double t);
  // Whether a source is still queued (a finished source is released).
  bool has_source() const;

 private:
  friend class SinkMixer;
  struct State {
    std::vector<PreviewSource> queue;
    float volume = 1.0f;
    bool paused = false;
  };
  std::shared_ptr<SinkMixer> mixer_;
  std::shared_ptr<State> state_;  // guarded by the mixer's lock
};

// Sums the sinks into interleaved stereo floats. Thread-safe.
class SinkMixer : public std::enable_shared_from_this<SinkMixer> {
 public:
  // Called after a seek was applied (the platform drops what it buffered).
  void set_flush_hook(std::function<void()> hook);
  // Fills `out` (interleaved stereo, a whole number of frames) with the sum
  // of every live, unpaused sink; releases sources that finished.
  void render(float* out, std::size_t samples);

 private:
  friend class AudioSink;
  std::shared_ptr<AudioSink::State> add_sink();
  void flushed();
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<AudioSink::State>> sinks_;
  std::function<void()> flush_hook_;
};

// An open output stream.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual std::shared_ptr<AudioSink> create_sink() = 0;
};

// Opens an output stream, or says why it could not.
using OutputOpener = std::function<std::expected<std::unique_ptr<AudioOutput>, std::string>()>;

// The platform's default output (PulseAudio), mixed by a SinkMixer.
std::expected<std::unique_ptr<AudioOutput>, std::string> open_default_output();

// The platform's side of an output: one interleaved stereo float stream at the
// audio track rate that pulls its samples through `fill`, on its own thread.
class PlaybackStream {
 public:
  virtual ~PlaybackStream() = default;
  // Drops what the server buffered, so a seek is heard within one latency.
  virtual void flush() = 0;
};
using StreamFill = std::function<void(float* out, std::size_t samples)>;

// The default output's stream; `fill` is called until the stream is destroyed.
std::expected<std::unique_ptr<PlaybackStream>, std::string> open_default_stream(StreamFill fill);

}  // namespace marvokel::preview_audio
