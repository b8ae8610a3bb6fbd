#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <QObject>

namespace marvokel::daemon {

namespace pulse {
class PulseRecordStream;
}

// The input level of one buffer: its RMS over every sample of every channel,
// in decibels mapped linearly from -60 dBFS (0) to full scale (1). Nothing for
// an empty buffer.
std::optional<float> audioLevel(std::span<const float> interleaved, unsigned channels);

// Streams the level of one microphone while it runs. Main thread, except the
// measuring, which runs on the sound client's thread.
class AudioLevelMonitor {
 public:
  AudioLevelMonitor();
  ~AudioLevelMonitor();
  AudioLevelMonitor(const AudioLevelMonitor&) = delete;
  AudioLevelMonitor& operator=(const AudioLevelMonitor&) = delete;

  // Receives every level on the main thread, a zero after each stop.
  std::function<void(float)> onLevelUpdate;

  bool isRunning() const { return running_; }

  // Restarts on `deviceId` (a microphone's id), else on the default input
  // when it names no microphone.
  void start(const std::optional<std::string>& deviceId);
  void stop();

 private:
  void deliver(float level);

  std::unique_ptr<pulse::PulseRecordStream> stream_;
  bool running_ = false;
  // Levels queued on the main thread are dropped with the monitor.
  QObject queueContext_;
};

}  // namespace marvokel::daemon
