#include "app/windows/video_editor/commands/ExportState.h"

namespace marvokel::video_editor {

bool begin_export(ExportState& state, SteadyTime now) {
  if (state.exporting) return false;
  state.exporting = true;
  state.message.reset();
  state.completed_at.reset();
  state.progress = 0;
  state.progress_shown = 0;
  state.progress_cell = std::make_shared<std::atomic<std::uint32_t>>(0);
  state.cancel_flag = std::make_shared<std::atomic<bool>>(false);
  state.started_at = now;
  state.remaining.reset();
  return true;
}

bool tick_export_progress(ExportState& state, const ProgressCell& cell, SteadyTime now) {
  if (!state.exporting || !cell || cell != state.progress_cell) return false;
  if (state.cancel_flag && state.cancel_flag->load()) return false;
  const float read = static_cast<float>(cell->load()) / 1000.0f;
  state.progress = read;
  state.progress_shown = ease_shown_progress(state.progress_shown, read);
  std::optional<double> elapsed;
  if (state.started_at) elapsed = std::chrono::duration<double>(now - *state.started_at).count();
  state.remaining = remaining_estimate(state.remaining, elapsed, read);
  return true;
}

bool cancel_export(ExportState& state) {
  if (!state.exporting) return false;
  if (state.cancel_flag) state.cancel_flag->store(true);
  state.completed_at.reset();
  state.message.reset();
  return true;
}

bool finish_export(ExportState& state, const ExportOutcome& outcome, SteadyTime now) {
  state.exporting = false;
  state.progress = 0;
  state.progress_shown = 0;
  state.started_at.reset();
  state.remaining.reset();
  state.message = outcome.error;
  if (!outcome.output) return false;
  state.completed_at = now;
  if (!state.upload_after_export) return false;
  state.upload_status = panels::UploadStatus::uploading;
  state.uploaded_url.reset();
  return true;
}

void finish_upload(ExportState& state, std::optional<std::string> url) {
  state.upload_status = url ? panels::UploadStatus::uploaded : panels::UploadStatus::failed;
  if (url) state.uploaded_url = std::move(url);
}

panels::ExportPanelModel export_panel_model(const ExportState& state, const model::ExportSettings& settings,
                                            bool cloud_configured, SteadyTime now) {
  panels::ExportPanelModel model;
  model.settings = settings;
  model.exporting = state.exporting;
  model.progress = state.progress_shown;
  model.cancel_requested = state.cancel_flag && state.cancel_flag->load();
  model.elapsed_seconds = whole_seconds_since(state.started_at, now);
  model.remaining_seconds = state.remaining;
  model.status_text = state.message;
  model.cloud_configured = cloud_configured;
  model.upload_after_export = state.upload_after_export;
  model.upload = state.upload_status;
  model.share_link = state.uploaded_url;
  model.link_recently_copied = recent(state.link_copied_at, now, kCopiedShown);
  return model;
}

}  // namespace marvokel::video_editor
