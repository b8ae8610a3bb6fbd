#include "app/config/RecordingSettings.h"

#include <array>

#include "common/json/PathFields.h"

namespace marvokel::config {

namespace fields = json::fields;

using json::Json;
using fields::Field;

namespace {

const std::array<Field<CameraPosition>, 2> kPosition{{
    {"x", &CameraPosition::x},
    {"y", &CameraPosition::y},
}};

const std::array<Field<IosDeviceSettings>, 2> kIosDevice{{
    {"id", &IosDeviceSettings::id},
    {"name", &IosDeviceSettings::name},
}};

const std::array<Field<AllInOneTargets>, 2> kTargets{{
    {"screenshot", &AllInOneTargets::screenshot},
    {"record", &AllInOneTargets::record},
}};

const std::array<Field<AllInOneLastArea>, 4> kLastArea{{
    {"x", &AllInOneLastArea::x},
    {"y", &AllInOneLastArea::y},
    {"width", &AllInOneLastArea::width},
    {"height", &AllInOneLastArea::height},
}};

const std::array<Field<AllInOneRecordingChoices>, 3> kChoices{{
    {"systemAudio", &AllInOneRecordingChoices::system_audio},
    {"micEnabled", &AllInOneRecordingChoices::mic_enabled},
    {"cameraEnabled", &AllInOneRecordingChoices::camera_enabled},
}};

// Scalar keys of the records that also hold nested ones; the nested keys
// are read and written by hand, in their place in the written order.
const std::array<Field<CameraSettings>, 7> kCamera{{
    {"enabled", &CameraSettings::enabled},
    {"selectedDeviceId", &CameraSettings::selected_device_id},
    {"selectedDeviceName", &CameraSettings::selected_device_name},
    {"shape", &CameraSettings::shape},
    {"size", &CameraSettings::size},
    // "position" comes here
    {"resolution", &CameraSettings::resolution},
    {"flipped", &CameraSettings::flipped},
}};

const std::array<Field<RecordingSettings>, 8> kRecording{{
    {"autoZoom", &RecordingSettings::auto_zoom},
    {"showPreview", &RecordingSettings::show_preview},
    {"startDelay", &RecordingSettings::start_delay},
    {"frameRate", &RecordingSettings::frame_rate},
    {"systemAudio", &RecordingSettings::system_audio},
    {"micEnabled", &RecordingSettings::mic_enabled},
    {"selectedMicId", &RecordingSettings::selected_mic_id},
    {"selectedMicName", &RecordingSettings::selected_mic_name},
    // then "camera" and "iosDevice"
}};

const std::array<Field<AllInOneConfig>, 2> kAllInOne{{
    {"rememberChoices", &AllInOneConfig::remember_choices},
    {"lastMode", &AllInOneConfig::last_mode},
    // then "lastTargets", "lastArea" and "recording"
}};

// An optional nested record: null means absent.
template <typename R, std::size_t N>
std::optional<R> read_optional_record(const Json& value, std::string_view where,
                                      const std::array<Field<R>, N>& fields) {
  if (value.is_null()) return std::nullopt;
  return fields::read_record<R>(value, where, fields);
}

template <typename R, std::size_t N>
Json write_optional_record(const std::optional<R>& record, const std::array<Field<R>, N>& fields) {
  return record ? fields::write_record<R>(*record, fields) : Json(nullptr);
}

CameraSettings read_camera(const Json& value) {
  constexpr std::string_view where = "recording.camera";
  CameraSettings c;
  fields::for_each_member(value, where, [&](const std::string& key, const Json& v) {
    if (key == "position") c.position = read_optional_record(v, "recording.camera.position", kPosition);
    else fields::read_field<CameraSettings>(c, kCamera, key, v, where);
  });
  return c;
}

Json write_camera(const CameraSettings& c) {
  const std::span<const Field<CameraSettings>> scalars(kCamera);
  Json j = Json::object();
  fields::write_fields(j, c, scalars.first(5));
  j["position"] = write_optional_record(c.position, kPosition);
  fields::write_fields(j, c, scalars.subspan(5));
  return j;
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
  fields::for_each_member(value, "recording", [&](const std::string& key, const Json& v) {
    if (key == "camera") r.camera = read_camera(v);
    else if (key == "iosDevice") r.ios_device = read_optional_record(v, "recording.iosDevice", kIosDevice);
    else fields::read_field<RecordingSettings>(r, kRecording, key, v, "recording");
  });
  return r;
}

AllInOneConfig read_all_in_one(const Json& value) {
  AllInOneConfig a;
  fields::for_each_member(value, "allInOne", [&](const std::string& key, const Json& v) {
    if (key == "lastTargets") a.last_targets = fields::read_record<AllInOneTargets>(v, "allInOne.lastTargets", kTargets);
    else if (key == "lastArea") a.last_area = read_optional_record(v, "allInOne.lastArea", kLastArea);
    else if (key == "recording")
      a.recording = fields::read_record<AllInOneRecordingChoices>(v, "allInOne.recording", kChoices);
    else fields::read_field<AllInOneConfig>(a, kAllInOne, key, v, "allInOne");
  });
  return a;
}

Json write_recording(const RecordingSettings& r) {
  Json j = fields::write_record<RecordingSettings>(r, kRecording);
  j["camera"] = write_camera(r.camera);
  j["iosDevice"] = write_optional_record(r.ios_device, kIosDevice);
  return j;
}

Json write_all_in_one(const AllInOneConfig& a) {
  Json j = fields::write_record<AllInOneConfig>(a, kAllInOne);
  j["lastTargets"] = fields::write_record<AllInOneTargets>(a.last_targets, kTargets);
  j["lastArea"] = write_optional_record(a.last_area, kLastArea);
  j["recording"] = fields::write_record<AllInOneRecordingChoices>(a.recording, kChoices);
  return j;
}

}  // namespace marvokel::config
