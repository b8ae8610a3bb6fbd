#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <QObject>
#include <QThreadPool>

#include "common/json/JsonFwd.h"
#include "daemon/core/Module.h"
#include "daemon/devices/AudioLevelMonitor.h"
#include "daemon/devices/MediaDeviceDiscovery.h"

namespace marvokel::daemon {

// Which kinds a "list" asks for.
struct WantedKinds {
  bool microphones = true;
  bool cameras = true;
  friend bool operator==(const WantedKinds&, const WantedKinds&) = default;
};
// "kinds": absent or empty asks for both; else each element must name a kind
// (the INVALID_PARAMS message otherwise).
std::expected<WantedKinds, std::string> wantedKinds(const std::optional<protocol::Params>& params);

// The "list" answer: members of kinds not asked for are absent.
json::Json listResult(const MediaDeviceSnapshot& snapshot, WantedKinds kinds);

// "media-devices": the microphones and cameras, and the microphone test's level events.
class MediaDevicesModule final : public ContractModule<protocol::DaemonContract::MediaDevices> {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Positive levels closer together than this are dropped.
  static constexpr std::chrono::milliseconds kLevelInterval{50};

  explicit MediaDevicesModule(LineWriter& out, MediaDeviceDiscovery discovery = MediaDeviceDiscovery(),
                              Clock now = std::chrono::steady_clock::now);
  ~MediaDevicesModule() override;

  AudioLevelMonitor& audioLevelMonitor() { return monitor_; }

  // Sends "mic-level" unless a positive level follows the last event too soon. Main thread.
  void emitLevel(float level);

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;
  void handleList(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleStartMicTest(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleStopMicTest(const std::string& requestId);

  MediaDeviceDiscovery discovery_;
  Clock now_;
  AudioLevelMonitor monitor_;
  std::optional<std::chrono::steady_clock::time_point> lastLevelEmit_;
  // Device lists are read here, off the main thread; waited for on destruction.
  QThreadPool workers_;
};

}  // namespace marvokel::daemon
