#include "daemon/recording/CameraMetadataFile.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>

#include <fmt/format.h>

#include "common/files/FileIo.h"
#include "common/json/Json.h"

namespace marvokel::daemon {
namespace {

std::string jsonString(const std::string& text) {
  // Broken UTF-8 in a device name must not make the whole file unwritable.
  return json::Json(text).dump(-1, ' ', false, json::Json::error_handler_t::replace);
}

std::string internetDate(std::chrono::system_clock::time_point time) {
  const auto sinceEpoch = time.time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
  std::int64_t seconds = ms / 1000;
  std::int64_t millis = ms % 1000;
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  const std::time_t whole = static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&whole, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
}

}  // namespace

std::string cameraMetadataText(const CameraMetadata& m) {
  // {fmt} ignores the process locale, unlike printf under Qt.
  std::string text = "{\n";
  text += "  \"videoFile\": " + jsonString(m.videoFile) + ",\n";
  text += "  \"meta\": {\n";
  text += "    \"deviceId\": " + jsonString(m.deviceId) + ",\n";
  text += "    \"deviceName\": " + jsonString(m.deviceName) + ",\n";
  text += fmt::format("    \"width\": {},\n", m.width);
  text += fmt::format("    \"height\": {},\n", m.height);
  text += fmt::format("    \"duration\": {:.3f},\n", m.durationSeconds);
  text += "    \"startTime\": " + jsonString(internetDate(m.startTime)) + ",\n";
  text += fmt::format("    \"frameRate\": {},\n", m.frameRate);
  text += fmt::format("    \"syncOffsetMs\": {:.1f},\n", m.syncOffsetMs);
  text += fmt::format("    \"synced\": {}{}\n", m.synced ? "true" : "false", m.visibleRanges.empty() ? "" : ",");
  if (!m.visibleRanges.empty()) {
    text += "  \"visibleRanges\": [";
    for (std::size_t i = 0; i < m.visibleRanges.size(); ++i) {
      if (i > 0) text += ", ";
      text += fmt::format("{{\"start\": {:.3f}, \"end\": {:.3f}}}", m.visibleRanges[i].start, m.visibleRanges[i].end);
    }
    text += "]\n";
  }
  text += "  }\n";
  text += "}";
  return text;
}

std::expected<void, std::error_code> writeCameraMetadata(const std::string& path, const CameraMetadata& metadata) {
  const std::filesystem::path target(path);
  const auto temp = target.parent_path() / fmt::format(".{}.{}.tmp", target.filename().string(), ::getpid());
  return files::write_private_file_atomically(target, cameraMetadataText(metadata), temp);
}

}  // namespace marvokel::daemon
