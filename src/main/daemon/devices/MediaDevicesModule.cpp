#include "daemon/devices/MediaDevicesModule.h"

#include <algorithm>

#include "common/protocol/ErrorCodes.h"
#include "daemon/core/RequestParams.h"

namespace marvokel::daemon {
namespace {

json::Json devicesJson(const std::vector<MediaDevice>& devices) {
  json::Json list = json::Json::array();
  for (const auto& device : devices) list.push_back({{"id", device.id}, {"label", device.label}});
  return list;
}

}  // namespace

std::expected<WantedKinds, std::string> wantedKinds(const std::optional<protocol::Params>& params) {
  static constexpr std::string_view kKinds[] = {"microphone", "camera"};
  RequestParams in(params);
  const auto names = in.choices("kinds", kKinds, false);
  if (!in.ok()) return std::unexpected(*in.error());
  // Absent or empty: every kind.
  if (!names || names->empty()) return WantedKinds{};
  const auto has = [&](std::string_view kind) { return std::find(names->begin(), names->end(), kind) != names->end(); };
  return WantedKinds{has("microphone"), has("camera")};
}

json::Json listResult(const MediaDeviceSnapshot& snapshot, WantedKinds kinds) {
  json::Json result = json::Json::object();
  if (kinds.microphones) {
    result["microphones"] = devicesJson(snapshot.microphones);
    if (snapshot.defaultMicrophoneId) result["defaultMicrophoneId"] = *snapshot.defaultMicrophoneId;
  }
  if (kinds.cameras) {
    result["cameras"] = devicesJson(snapshot.cameras);
    if (snapshot.defaultCameraId) result["defaultCameraId"] = *snapshot.defaultCameraId;
  }
  return result;
}

MediaDevicesModule::MediaDevicesModule(LineWriter& out, MediaDeviceDiscovery discovery, Clock now)
    : ContractModule(out), discovery_(std::move(discovery)), now_(std::move(now)) {}

MediaDevicesModule::~MediaDevicesModule() {
  workers_.waitForDone();
  monitor_.onLevelUpdate = nullptr;
  monitor_.stop();
}

void MediaDevicesModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                                      const std::string& requestId) {
  switch (method) {
    case Method::list:
      handleList(params, requestId);
      return;
    case Method::startMicTest:
      handleStartMicTest(params, requestId);
      return;
    case Method::stopMicTest:
      handleStopMicTest(requestId);
      return;
  }
}

void MediaDevicesModule::handleList(const std::optional<protocol::Params>& params, const std::string& requestId) {
  const auto wanted = wantedKinds(params);
  if (!wanted) {
    respondError(requestId, protocol::error_code::kInvalidParams, wanted.error());
    return;
  }
  const WantedKinds kinds = *wanted;
  // There are no permission prompts to wait for: the devices are read at once, off the main thread.
  workers_.start([this, kinds, requestId] {
    respond(requestId, listResult(discovery_.snapshot(kinds.microphones, kinds.cameras), kinds));
  });
}

void MediaDevicesModule::handleStartMicTest(const std::optional<protocol::Params>& params,
                                            const std::string& requestId) {
  RequestParams in(params);
  const auto deviceId = in.text("deviceId");
  if (!in.ok()) {
    respondError(requestId, protocol::error_code::kInvalidParams, *in.error());
    return;
  }
  monitor_.onLevelUpdate = [this](float level) { emitLevel(level); };
  monitor_.start(deviceId);
  if (monitor_.isRunning()) {
    respond(requestId, json::Json{{"running", true}});
  } else {
    respondError(requestId, protocol::error_code::kMicTestError, "Failed to start microphone monitoring");
  }
}

void MediaDevicesModule::handleStopMicTest(const std::string& requestId) {
  monitor_.stop();
  respond(requestId, json::Json{{"running", false}});
}

void MediaDevicesModule::emitLevel(float level) {
  const auto now = now_();
  if (level > 0.0f && lastLevelEmit_ && now - *lastLevelEmit_ < kLevelInterval) return;
  lastLevelEmit_ = now;
  emit("mic-level", json::Json{{"level", static_cast<double>(level)}});
}

}  // namespace marvokel::daemon
