#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/config/RecordingSettings.h"
#include "app/recording/HandOver.h"
#include "app/recording/PanelGeometry.h"
#include "common/json/JsonFwd.h"

// The screen-recorder "start" request as the app fills it, and the checks
// made before it is sent.
namespace marvokel::recording {

struct StartInputs {
  TargetRect target;
  std::optional<std::uint32_t> display_id;
  std::optional<std::uint64_t> window_id;
  std::vector<std::uint32_t> excluded_window_ids;
  bool system_audio = false;
  bool microphone = false;
  bool camera = false;
  std::optional<std::string> ios_device_id;
  std::optional<std::string> ios_device_name;
  std::filesystem::path bundle;
};

// The first check that fails, or none: size and frame rate.
std::optional<std::string> check_start(const StartInputs& inputs, const config::RecordingSettings& settings);

// Keys in the order the daemon reads them; absent values are left out.
json::Json start_params(const StartInputs& inputs, const config::RecordingSettings& settings);

// What the app reads of a stop reply.
RecordingResultView read_stop_reply(const json::Json& reply);

}  // namespace marvokel::recording
