#include "app/config/RecordingSettings.h"

#include "app/config/JsonFields.h"

namespace marvokel::config {

using json::Json;
using namespace fields;

namespace {

CameraPosition read_position(const Json& value) {
  CameraPosition p;
  for_each_member(value, "recording.camera.position", [&](const std::string& key, const Json& v) {
    if (key == "x") p.x = read_number(v, "recording.camera.position.x");
    else if (key == "y") p.y = read_number(v, "recording.camera.position.y");
  });
  return p;
}

CameraSettings read_camera(const Json& value) {
  CameraSettings c;
  for_each_member(value, "recording.camera", [&](const std::string& key, const Json& v) {
    const auto where = path("recording.camera", key);
    if (key == "enabled") c.enabled = read_bool(v, where);
    else if (key == "selectedDeviceId") c.selected_device_id = read_optional_text(v, where);
    else if (key == "selectedDeviceName") c.selected_device_name = read_optional_text(v, where);
    else if (key == "shape") c.shape = read_text(v, where);
    else if (key == "size") c.size = read_text(v, where);
    else if (key == "position") c.position = v.is_null() ? std::nullopt : std::optional(read_position(v));
    else if (key == "resolution") c.resolution = read_text(v, where);
    else if (key == "flipped") c.flipped = read_bool(v, where);
  });
  return c;
}

IosDeviceSettings read_ios_device(const Json& value) {
  IosDeviceSettings d;
  for_each_member(value, "recording.iosDevice", [&](const std::string& key, const Json& v) {
    if (key == "id") d.id = read_text(v, "recording.iosDevice.id");
    else if (key == "name") d.name = read_optional_text(v, "recording.iosDevice.name");
  });
  return d;
}

AllInOneTargets read_targets(const Json& value) {
  AllInOneTargets t;
  for_each_member(value, "allInOne.lastTargets", [&](const std::string& key, const Json& v) {
    if (key == "screenshot") t.screenshot = read_text(v, "allInOne.lastTargets.screenshot");
    else if (key == "record") t.record = read_text(v, "allInOne.lastTargets.record");
  });
  return t;
}

AllInOneLastArea read_last_area(const Json& value) {
  AllInOneLastArea a;
  for_each_member(value, "allInOne.lastArea", [&](const std::string& key, const Json& v) {
    const auto where = path("allInOne.lastArea", key);
    if (key == "x") a.x = read_number(v, where);
    else if (key == "y") a.y = read_number(v, where);
    else if (key == "width") a.width = read_number(v, where);
    else if (key == "height") a.height = read_number(v, where);
  });
  return a;
}

AllInOneRecordingChoices read_choices(const Json& value) {
  AllInOneRecordingChoices c;
  for_each_member(value, "allInOne.recording", [&](const std::string& key, const Json& v) {
    const auto where = path("allInOne.recording", key);
    if (key == "systemAudio") c.system_audio = read_bool(v, where);
    else if (key == "micEnabled") c.mic_enabled = read_bool(v, where);
    else if (key == "cameraEnabled") c.camera_enabled = read_bool(v, where);
  });
  return c;
}

}  // namespace

AllInOneMode all_in_one_mode_from_str(std::string_view text) {
  if (text == "record") return AllInOneMode::Record;
  if (text == "ocr") return AllInOneMode::Ocr;
  return AllInOneMode::Screenshot;
}

CaptureTarget capture_target_from_str(std::string_view text) {
  if (text == "window") return CaptureTarget::Window;
  if (text == "screen") return CaptureTarget::Screen;
  return CaptureTarget::Area;
}

RecordingSettings read_recording(const Json& value) {
  RecordingSettings r;
  for_each_member(value, "recording", [&](const std::string& key, const Json& v) {
    const auto where = path("recording", key);
    if (key == "autoZoom") r.auto_zoom = read_bool(v, where);
    else if (key == "showPreview") r.show_preview = read_bool(v, where);
    else if (key == "startDelay") r.start_delay = read_number(v, where);
    else if (key == "frameRate") r.frame_rate = read_uint32(v, where);
    else if (key == "systemAudio") r.system_audio = read_bool(v, where);
    else if (key == "micEnabled") r.mic_enabled = read_bool(v, where);
    else if (key == "selectedMicId") r.selected_mic_id = read_optional_text(v, where);
    else if (key == "selectedMicName") r.selected_mic_name = read_optional_text(v, where);
    else if (key == "camera") r.camera = read_camera(v);
    else if (key == "iosDevice") r.ios_device = v.is_null() ? std::nullopt : std::optional(read_ios_device(v));
  });
  return r;
}

AllInOneConfig read_all_in_one(const Json& value) {
  AllInOneConfig a;
  for_each_member(value, "allInOne", [&](const std::string& key, const Json& v) {
    const auto where = path("allInOne", key);
    if (key == "rememberChoices") a.remember_choices = read_bool(v, where);
    else if (key == "lastMode") a.last_mode = read_text(v, where);
    else if (key == "lastTargets") a.last_targets = read_targets(v);
    else if (key == "lastArea") a.last_area = v.is_null() ? std::nullopt : std::optional(read_last_area(v));
    else if (key == "recording") a.recording = read_choices(v);
  });
  return a;
}

Json write_recording(const RecordingSettings& r) {
  Json camera = Json::object();
  camera["enabled"] = r.camera.enabled;
  camera["selectedDeviceId"] = or_null(r.camera.selected_device_id);
  camera["selectedDeviceName"] = or_null(r.camera.selected_device_name);
  camera["shape"] = r.camera.shape;
  camera["size"] = r.camera.size;
  if (r.camera.position) camera["position"] = Json{{"x", r.camera.position->x}, {"y", r.camera.position->y}};
  else camera["position"] = nullptr;
  camera["resolution"] = r.camera.resolution;
  camera["flipped"] = r.camera.flipped;

  Json j = Json::object();
  j["autoZoom"] = r.auto_zoom;
  j["showPreview"] = r.show_preview;
  j["startDelay"] = r.start_delay;
  j["frameRate"] = r.frame_rate;
  j["systemAudio"] = r.system_audio;
  j["micEnabled"] = r.mic_enabled;
  j["selectedMicId"] = or_null(r.selected_mic_id);
  j["selectedMicName"] = or_null(r.selected_mic_name);
  j["camera"] = std::move(camera);
  if (r.ios_device) j["iosDevice"] = Json{{"id", r.ios_device->id}, {"name", or_null(r.ios_device->name)}};
  else j["iosDevice"] = nullptr;
  return j;
}

Json write_all_in_one(const AllInOneConfig& a) {
  Json j = Json::object();
  j["rememberChoices"] = a.remember_choices;
  j["lastMode"] = a.last_mode;
  j["lastTargets"] = Json{{"screenshot", a.last_targets.screenshot}, {"record", a.last_targets.record}};
  if (a.last_area) {
    const auto& area = *a.last_area;
    j["lastArea"] = Json{{"x", area.x}, {"y", area.y}, {"width", area.width}, {"height", area.height}};
  } else {
    j["lastArea"] = nullptr;
  }
  j["recording"] = Json{{"systemAudio", a.recording.system_audio},
                        {"micEnabled", a.recording.mic_enabled},
                        {"cameraEnabled", a.recording.camera_enabled}};
  return j;
}

}  // namespace marvokel::config
