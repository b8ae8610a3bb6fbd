#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "daemon/recording/CameraSystem.h"

namespace marvokel::daemon {

// What one opened synthetic camera session does; the test feeds its frames.
class SyntheticCameraFeed {
 public:
  explicit SyntheticCameraFeed(CameraDevice device) : device_(std::move(device)) {}

  const CameraDevice& device() const { return device_; }

  // Hands a solid frame stamped `pts` to the output and waits until the
  // output's queue has run it. False when the session does not run or has
  // no output. Never from the output's queue.
  bool deliver(media::MediaTime pts, int width = 64, int height = 36, std::uint8_t blue = 40,
               std::uint8_t green = 120, std::uint8_t red = 200);
  bool deliver(const CameraFrame& frame);
  // The session fails while running, as an unplugged camera does.
  void failAtRuntime(const std::string& message = "The camera was disconnected");

  // startRunning blocks until released (tests of work overtaken meanwhile).
  void holdStart();
  void releaseStart();
  // Waits until startRunning is blocked in a hold.
  bool waitUntilStartHeld();

  bool isRunning() const;
  bool isRemoved() const;
  bool discardsLateFrames() const;

 private:
  friend class SyntheticCameraSession;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  CameraDevice device_;
  CameraSession::FrameHandler onFrame_;      // guarded by mutex_
  thread::SerialQueue* queue_ = nullptr;     // guarded by mutex_
  bool discardsLate_ = false;                // guarded by mutex_
  CameraSession::ErrorHandler onError_;      // guarded by mutex_
  bool running_ = false;                     // guarded by mutex_
  bool removed_ = false;                     // guarded by mutex_
  bool holdStart_ = false;                   // guarded by mutex_
  bool startHeld_ = false;                   // guarded by mutex_
};

// Cameras that exist only in the test. Each session opened is kept as a feed.
class SyntheticCameraSystem final : public CameraSystem {
 public:
  struct Behaviour {
    std::optional<CameraInputError> openError = std::nullopt;  // openSession fails
    bool refuseInput = false;                    // canAddInput false
    bool refuseOutput = false;                   // addVideoOutput false
    bool failToRun = false;                      // startRunning leaves it stopped
    bool noClock = false;                        // synchronizationClock none
    bool holdStarts = false;                     // new sessions block in startRunning until released
    std::optional<CameraSize> formatSize = CameraSize{1280, 720};
    const media::Clock* clock = nullptr;         // monotonic when null
  };

  explicit SyntheticCameraSystem(std::vector<CameraDevice> devices = {{"synthetic-0", "Synthetic Camera"}});

  std::vector<CameraDevice> devices() override;
  std::optional<CameraDevice> defaultDevice() override;
  std::expected<std::unique_ptr<CameraSession>, CameraInputError> openSession(const CameraDevice& device) override;

  void setDevices(std::vector<CameraDevice> devices, std::optional<CameraDevice> defaultDevice);
  void setBehaviour(Behaviour behaviour);

  std::vector<std::shared_ptr<SyntheticCameraFeed>> feeds() const;
  std::shared_ptr<SyntheticCameraFeed> lastFeed() const;
  // Waits (bounded) until `count` sessions were opened.
  bool waitForFeeds(std::size_t count) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<CameraDevice> devices_;                      // guarded by mutex_
  std::optional<CameraDevice> default_;                    // guarded by mutex_
  Behaviour behaviour_;                                    // guarded by mutex_
  std::vector<std::shared_ptr<SyntheticCameraFeed>> feeds_;  // guarded by mutex_
};

}  // namespace marvokel::daemon
