#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace marvokel::daemon {

// A span in seconds on the main recording's timeline during which the camera was on.
struct CameraVisibleRange {
  double start = 0;
  double end = 0;
  friend bool operator==(const CameraVisibleRange&, const CameraVisibleRange&) = default;
};

// The values camera.json records about one finished camera recording.
struct CameraMetadata {
  std::string videoFile;  // file name only
  std::string deviceId;
  std::string deviceName;
  int width = 0;
  int height = 0;
  double durationSeconds = 0;
  std::chrono::system_clock::time_point startTime;
  int frameRate = 0;
  double syncOffsetMs = 0;
  bool synced = false;
  std::vector<CameraVisibleRange> visibleRanges;
};

// The file's exact text: fixed member order and whitespace, numbers with
// fixed decimals whatever the process locale, no line feed at the end.
std::string cameraMetadataText(const CameraMetadata& metadata);

// Replaces the file at `path` atomically with that text.
std::expected<void, std::error_code> writeCameraMetadata(const std::string& path, const CameraMetadata& metadata);

}  // namespace marvokel::daemon
