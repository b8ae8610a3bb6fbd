#include "app/recording/StartRequest.h"

#include <cmath>

#include "app/video/project/ProjectPaths.h"

namespace marvokel::recording {

std::optional<std::string> check_start(const StartInputs& inputs, const config::RecordingSettings& settings) {
  if (inputs.target.width <= 0 || inputs.target.height <= 0) return "width and height must be positive";
  if (settings.frame_rate < 1 || settings.frame_rate > 240) return "frameRate must be between 1 and 240";
  return std::nullopt;
}

json::Json start_params(const StartInputs& inputs, const config::RecordingSettings& settings) {
  json::Json params = json::Json::object();
  params["x"] = inputs.target.x;
  params["y"] = inputs.target.y;
  params["width"] = inputs.target.width;
  params["height"] = inputs.target.height;
  if (inputs.display_id) params["displayId"] = *inputs.display_id;
  if (inputs.window_id) params["windowId"] = *inputs.window_id;
  if (!inputs.excluded_window_ids.empty()) params["excludedWindowIds"] = inputs.excluded_window_ids;
  params["includeAudio"] = inputs.system_audio;
  params["micEnabled"] = inputs.microphone;
  if (settings.selected_mic_id) params["micDeviceId"] = *settings.selected_mic_id;
  params["cameraEnabled"] = inputs.camera;
  if (settings.camera.selected_device_id) params["cameraDeviceId"] = *settings.camera.selected_device_id;
  params["keyboardEnabled"] = true;
  params["frameRate"] = settings.frame_rate;
  params["outputPath"] = project::recording_path(inputs.bundle).string();
  if (inputs.ios_device_id) params["iosDeviceId"] = *inputs.ios_device_id;
  if (inputs.ios_device_name) params["iosDeviceName"] = *inputs.ios_device_name;
  return params;
}

RecordingResultView read_stop_reply(const json::Json& reply) {
  RecordingResultView summary;
  if (!reply.is_object()) return summary;
  if (const auto it = reply.find("duration"); it != reply.end() && it->is_number()) {
    const double value = it->get<double>();
    if (std::isfinite(value) && value > 0) summary.duration = value;
  }
  if (const auto it = reply.find("cameraTrackMissing"); it != reply.end() && it->is_boolean())
    summary.camera_track_missing = it->get<bool>();
  return summary;
}

}  // namespace marvokel::recording
