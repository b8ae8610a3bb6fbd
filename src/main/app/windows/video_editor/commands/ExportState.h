#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/windows/video_editor/commands/ExportPanelModel.h"
#include "app/windows/video_editor/commands/ExportProgress.h"
#include "app/windows/video_editor/model/StyleSettings.h"

// The video editor's export and upload fields, and the rules that move
// them. UI thread only, except the progress cell and the cancel flag, which
// the export job shares.
namespace marvokel::video_editor {

using ProgressCell = std::shared_ptr<std::atomic<std::uint32_t>>;
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

struct ExportState {
  bool exporting = false;
  ProgressCell progress_cell;
  CancelFlag cancel_flag;
  float progress = 0;        // last read from the cell
  float progress_shown = 0;  // eased towards `progress`
  std::optional<SteadyTime> started_at;
  std::optional<double> remaining;
  std::optional<std::string> message;  // the last failed export's error
  std::optional<SteadyTime> completed_at;
  bool upload_after_export = false;  // not saved with the project
  panels::UploadStatus upload_status = panels::UploadStatus::none;
  std::optional<std::string> uploaded_url;
  std::optional<SteadyTime> link_copied_at;
};

// Arms a new export: fresh cell and flag, figures reset, started now.
// False (nothing changed) while one runs.
bool begin_export(ExportState& state, SteadyTime now);

// One tick of the progress ticker that reads `cell`: false when it must
// stop (no export, an older export's cell, or cancel asked).
bool tick_export_progress(ExportState& state, const ProgressCell& cell, SteadyTime now);

// Cancel: sets the shared flag, forgets the completion and the result text.
// False when no export runs.
bool cancel_export(ExportState& state);

// What the export task hands back: an error text, or the written file
// (neither for a cancelled export).
struct ExportOutcome {
  std::optional<std::string> error;
  std::optional<std::filesystem::path> output;
};

// Ends the export. True when an upload of the output must start now (the
// state is then uploading).
bool finish_export(ExportState& state, const ExportOutcome& outcome, SteadyTime now);

// The upload's end: the URL, or none after a failure.
void finish_upload(ExportState& state, std::optional<std::string> url);

// The panel's view of the state.
panels::ExportPanelModel export_panel_model(const ExportState& state, const model::ExportSettings& settings,
                                            bool cloud_configured, SteadyTime now);

}  // namespace marvokel::video_editor
