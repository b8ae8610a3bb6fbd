#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/CaptureRequest.h"
#include "app/capture/ErrorChain.h"
#include "app/capture/IconJobs.h"
#include "app/state/AppState.h"

// The background jobs of area, display and window screenshots: the daemon
// writes a hidden temporary file next to the destination, which is checked
// and moved to a free final name. Both block: background pool only.
namespace marvokel::capture {

struct ScreenshotJobInput {
  std::optional<std::uint64_t> generation;
  std::string folder;     // storage.screenshotsPath, unchanged
  std::string file_name;  // from screenshot_file_name
  CaptureArea area;
  // Area captures: the overlay's windows (an empty list is still sent).
  std::vector<std::uint32_t> excluded_window_ids;
  // Window captures: the picked window.
  std::optional<std::uint32_t> window_id;
  state::Handles services;
  FrozenFrameGuard frozen_frame;
  std::shared_ptr<intents::DesktopIconHold> icon_hold;
  IconJob icon_job;
};

struct CaptureJobResult {
  std::expected<std::filesystem::path, ErrorChain> path = std::unexpected(ErrorChain("not run"));
  // Whether the job released its generation's screen freeze (true without one).
  bool released = true;
};

// An area or display selection: "capture-area" cut from the frozen frames
// when the generation's freeze is in force, else live without the excluded
// windows.
CaptureJobResult run_screenshot_job(ScreenshotJobInput input);
// A picked window: cut from the frozen frames when frozen for its
// generation, else "capture-window" of the live window.
CaptureJobResult capture_to_file(ScreenshotJobInput input);

}  // namespace marvokel::capture

namespace marvokel::capture::coordinator {

// "{prefix}-{token}.png" in the private temporary folder, for the captures
// that are analysed or handed on instead of saved.
std::expected<std::filesystem::path, ErrorChain> temporary_capture_path(std::string_view prefix);

// Captures the area into `temporary` for an analysing or editor purpose;
// releases the generation's freeze afterwards and ends the icon job. A failed
// capture removes the file.
CaptureJobResult capture_selection_to_temp(state::Handles services, CaptureArea area, std::filesystem::path temporary,
                                           FrozenFrameGuard frozen_frame, std::vector<std::uint32_t> excluded_window_ids,
                                           std::optional<std::uint64_t> generation, IconJob icon_job);

}  // namespace marvokel::capture::coordinator
