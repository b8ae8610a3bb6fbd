#include "daemon/MediaDevicesModule.h"

#include <algorithm>

#include "daemon/ParamLookup.h"

namespace marvokel::daemon {
namespace {

json::Json devicesJson(const std::vector<MediaDevice>& devices) {
  json::Json list = json::Json::array();
  for (const auto& device : devices) list.push_back({{"id", device.id}, {"label", device.label}});
  return list;
}

}  // namespace

WantedKinds wantedKinds(const std::optional<protocol::Params>& params) {
  const auto value = param(params, "kinds");
  const auto kinds = value ? value->array() : std::nullopt;
  if (!kinds || kinds->empty()) return {};
  std::vector<std::string> names;
  for (const auto& kind : *kinds) {
    auto name = kind.string();
    if (!name) return {};
    names.push_back(std::move(*name));
  }
  const auto has = [&](std::string_view kind) { return std::find(names.begin(), names.end(), kind) != names.end(); };
  return {has("microphone"), has("camera")};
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
  const WantedKinds kinds = wantedKinds(params);
  if (!kinds.microphones && !kinds.cameras) {
    respond(requestId, json::Json::object());
    return;
  }
  // There are no permission prompts to wait for: the devices are read at once, off the main thread.
  workers_.start([this, kinds, requestId] {
    respond(requestId, listResult(discovery_.snapshot(kinds.microphones, kinds.cameras), kinds));
  });
}

void MediaDevicesModule::handleStartMicTest(const std::optional<protocol::Params>& params,
                                            const std::string& requestId) {
  const auto value = param(params, "deviceId");
  const std::optional<std::string> deviceId = value ? value->string() : std::nullopt;
  monitor_.onLevelUpdate = [this](float level) { emitLevel(level); };
  monitor_.start(deviceId);
  if (monitor_.isRunning()) {
    respond(requestId, json::Json{{"running", true}});
  } else {
    respondError(requestId, "MIC_TEST_ERROR", "Failed to start microphone monitoring");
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
