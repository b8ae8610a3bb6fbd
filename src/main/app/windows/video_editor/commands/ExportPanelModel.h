#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/windows/video_editor/model/StyleSettings.h"

// What the export panel shows, as plain values: the export state reads into
// it and the panel draws from it, so neither includes the other.
namespace marvokel::panels {

enum class UploadStatus : std::uint8_t { none = 0, uploading = 1, uploaded = 2, failed = 3 };

// Everything the panel shows, read from the window at each render.
struct ExportPanelModel {
  model::ExportSettings settings;
  bool exporting = false;
  float progress = 0;  // 0..1
  bool cancel_requested = false;
  std::uint64_t elapsed_seconds = 0;
  std::optional<double> remaining_seconds;
  std::optional<std::string> status_text;  // the last export's result
  bool cloud_configured = false;
  bool upload_after_export = false;
  UploadStatus upload = UploadStatus::none;
  std::optional<std::string> share_link;
  bool link_recently_copied = false;
  // What the file gets, under the settings: its size, frame rate and sound,
  // and how the sound is converted.
  std::string output_summary;
  std::optional<std::string> output_note;
  // Under the resolution choice, whose labels name the presets' sizes: the
  // size the file will have (none until the video is loaded).
  std::optional<std::string> output_size;
};

}  // namespace marvokel::panels
