#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/recording/MuxedDeviceSource.h"

namespace marvokel::daemon {

// One opened synthetic device session; the test feeds its samples.
class SyntheticMuxedFeed {
 public:
  // Hands a frame (or device audio) to its output and waits until the
  // output's queue has run it; false without a running session or output.
  bool deliverFrame(media::MediaTime pts, int width, int height);
  bool deliverAudio(const media::AudioChunk& chunk);
  void failAtRuntime(std::optional<std::string> description);

  bool isRunning() const;
  bool isRemoved() const;
  bool hasAudioOutput() const;

 private:
  friend class SyntheticMuxedSession;
  mutable std::mutex mutex_;
  MuxedDeviceSession::VideoHandler onFrame_;     // guarded by mutex_
  thread::SerialQueue* videoQueue_ = nullptr;     // guarded by mutex_
  MuxedDeviceSession::AudioHandler onAudio_;     // guarded by mutex_
  thread::SerialQueue* audioQueue_ = nullptr;     // guarded by mutex_
  MuxedDeviceSession::ErrorHandler onError_;     // guarded by mutex_
  bool running_ = false;                          // guarded by mutex_
  bool removed_ = false;                          // guarded by mutex_
};

class SyntheticMuxedDevices final : public MuxedDeviceSource {
 public:
  struct Behaviour {
    bool refuseInput = false;
    bool refuseVideo = false;
    bool refuseAudio = false;
  };
  explicit SyntheticMuxedDevices(std::vector<MuxedDevice> devices = {{"ios-1", "Test iPhone"}})
      : devices_(std::move(devices)) {}

  void allowScreenCaptureDevices() override;
  std::vector<MuxedDevice> devices() override;
  std::expected<std::unique_ptr<MuxedDeviceSession>, std::string> openSession(const MuxedDevice& device) override;

  void setBehaviour(Behaviour behaviour);
  int allowCalls() const;
  std::vector<MuxedDevice> opened() const;
  std::shared_ptr<SyntheticMuxedFeed> lastFeed() const;

 private:
  mutable std::mutex mutex_;
  std::vector<MuxedDevice> devices_;                        // guarded by mutex_
  Behaviour behaviour_;                                     // guarded by mutex_
  int allowCalls_ = 0;                                      // guarded by mutex_
  std::vector<MuxedDevice> opened_;                         // guarded by mutex_
  std::vector<std::shared_ptr<SyntheticMuxedFeed>> feeds_;  // guarded by mutex_
};

// A chunk of `frames` silent stereo float samples at 48 kHz stamped `pts`.
media::AudioChunk silentChunk(media::MediaTime pts, std::int64_t frames = 480);

}  // namespace marvokel::daemon
