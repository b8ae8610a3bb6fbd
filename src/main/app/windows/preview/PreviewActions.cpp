// What the buttons of a card do. Each action checks its guard and sets its
// busy flag in one step on the UI thread, so a double press never starts it
// twice; slow work runs on the pool and comes back to the window.

#include <QTimer>

#include <fmt/format.h>

#include "app/config/SettingsHandle.h"
#include "app/config/ConfigDir.h"
#include "app/config/SettingsStore.h"
#include "app/cloud/upload/Upload.h"
#include "app/editor/open/RenderForClipboard.h"
#include "app/history_store/HistoryStore.h"
#include "app/intents/ShellActions.h"
#include "app/state/AppContext.h"
#include "app/system/Clipboard.h"
#include "app/system/Desktop.h"
#include "app/system/Notification.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/video/export/ExportJob.h"
#include "app/windows/video_editor/model/StateFile.h"
#include "app/windows/preview/BackgroundJob.h"
#include "app/windows/preview/CapturePreviewWindow.h"

namespace marvokel::preview {

void CapturePreviewWindow::copy_image(std::uint64_t id, bool polish) {
  std::optional<config::WallpaperPreset> preset;
  if (polish) {
    // Polish copies with the default preset; without one it does nothing.
    const auto settings = state::handles(app_).settings;
    if (!settings) return;
    const auto wallpaper = settings->store()->snapshot().wallpaper;
    const auto found = std::find_if(wallpaper.presets.begin(), wallpaper.presets.end(), [&](const auto& p) {
      return wallpaper.default_preset_id && p.id == *wallpaper.default_preset_id;
    });
    if (found == wallpaper.presets.end()) return;
    preset = *found;
  }
  if (std::any_of(cards_.begin(), cards_.end(), [](const auto& c) { return c.copying; })) return;
  PreviewCard* c = find_card(id);
  if (!c || c->is_recording || !c->live() || c->busy()) return;
  c->copying = true;
  request_frame();
  run_in_background([path = c->path, preset = std::move(preset), scale = float(devicePixelRatioF())] {
                      return open::render_capture_for_clipboard(path, preset, scale);
                    },
                    [id](const open::ClipboardPng& png) {
                      // Reported from inside the window: nothing when it or the card is gone.
                      auto* window = find_open();
                      PreviewCard* done = window ? window->find_card(id) : nullptr;
                      if (!done) return;
                      done->copying = false;
                      if (!done->live()) return;
                      if (!png) {
                        notification::notify("Copy failed", png.error());
                        window->request_frame();
                        return;
                      }
                      clipboard::write_image(QByteArray(reinterpret_cast<const char*>(png->data()),
                                                        qsizetype(png->size())),
                                             "image/png");
                      memory::trim_malloc_heap();
                      window->dismiss_card(id, true);
                    });
}

void CapturePreviewWindow::copy_video(std::uint64_t id) {
  PreviewCard* c = find_card(id);
  if (!c || c->busy()) return;
  c->transfer_busy = true;
  c->generation->fetch_add(1);
  c->export_cancel = std::make_shared<std::atomic<bool>>(false);
  c->export_progress = std::make_shared<std::atomic<std::uint64_t>>(0);
  request_frame();
  struct Outcome {
    std::expected<std::filesystem::path, std::string> written;
    bool cancelled = false;
  };
  run_in_background(
      [path = c->path, cancel = c->export_cancel, progress = c->export_progress] {
        auto loaded = model::load_state(path);
        video_export::ExportRequest request;
        request.output_path = video_export::exported_file_path(path, loaded.state.export_settings.format);
        request.state = std::move(loaded.state);
        request.recording_path = path;
        auto written = video_export::run_export(
            std::move(request), loaded.had_camera_segments,
            [progress](float p) {
              progress->store(p > 0 ? static_cast<std::uint64_t>(static_cast<double>(p) * 1000) : 0);
            },
            [cancel] { return cancel->load(); });
        return Outcome{std::move(written), cancel->load()};
      },
      [id](const Outcome& outcome) {
        // The outcome is told even when the window closed meanwhile.
        auto* window = find_open();
        if (!outcome.written) {
          if (window) window->finish_transfer(id, outcome.written.error(), outcome.cancelled, "Export failed");
          else if (!outcome.cancelled) notification::notify("Export failed", outcome.written.error());
          return;
        }
        PreviewCard* done = window ? window->find_card(id) : nullptr;
        if (done) {
          done->transfer_busy = false;
          done->export_cancel.reset();
          done->export_progress.reset();
        }
        if (!clipboard::write_file_urls(*outcome.written)) {
          notification::notify("Copy failed", "could not put the recording on the clipboard");
        } else if (done) {
          done->done_since = Clock::now();
          QTimer::singleShot(kDoneDismissDelay, window, [id] {
            if (auto* open = find_open(); open && open->find_card(id)) open->dismiss_card(id, false);
          });
        }
        if (!window) return;
        window->request_frame();
        if (window->find_card(id)) window->schedule_auto_dismiss(id);
      });
}

void CapturePreviewWindow::cancel_export(std::uint64_t id) {
  if (PreviewCard* c = find_card(id); c && c->export_cancel) c->export_cancel->store(true);
}

void CapturePreviewWindow::finish_transfer(std::uint64_t id, std::optional<std::string> error, bool cancelled,
                                           std::string_view failure_title) {
  if (PreviewCard* c = find_card(id)) {
    c->transfer_busy = false;
    c->export_cancel.reset();
    c->export_progress.reset();
    update();
  }
  if (error && !cancelled) notification::notify(failure_title, *error);
  if (find_card(id)) schedule_auto_dismiss(id);
}

std::optional<std::pair<std::string, std::string>> delete_toast(const history_store::HistoryDeleteOutcome& outcome,
                                                                 bool is_recording) {
  using Kind = history_store::HistoryDeleteOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Removed: return std::nullopt;
    case Kind::RemovedWithRecoveryCopy:
      return std::pair<std::string, std::string>{
          "History recovery copy remains",
          fmt::format("Could not remove the saved recovery copy at {}", outcome.recovery_path)};
    case Kind::PersistFailed:
      return std::pair<std::string, std::string>{
          "History update failed",
          fmt::format("The capture was deleted, but its history entry may return after restart: {}", outcome.error)};
    case Kind::CleanupFailed:
    case Kind::LoadFailed:
    case Kind::NotFound: break;
  }
  return std::pair<std::string, std::string>{
      "Delete failed", is_recording ? "Could not delete the recording." : "Could not delete the screenshot."};
}

bool delete_sends_card_away(const history_store::HistoryDeleteOutcome& outcome) {
  using Kind = history_store::HistoryDeleteOutcome::Kind;
  return outcome.kind == Kind::Removed || outcome.kind == Kind::RemovedWithRecoveryCopy ||
         outcome.kind == Kind::PersistFailed;
}

void CapturePreviewWindow::delete_capture(std::uint64_t id) {
  PreviewCard* c = find_card(id);
  if (!c || !c->live() || c->busy()) return;
  c->deleting = true;
  request_frame();
  const bool recording = c->is_recording;
  const auto kind = recording ? history_store::HistoryItemKind::Video : history_store::HistoryItemKind::Screenshot;
  run_in_background([dir = config::config_dir(), path = c->path, kind] {
    return history_store::remove_path(dir, path, kind);
  }, [id, recording](const history_store::HistoryDeleteOutcome& outcome) {
    // The toast goes out even when the preview closed meanwhile.
    if (auto toast = delete_toast(outcome, recording))
      notification::notify(toast->first, toast->second);
    auto* window = find_open();
    PreviewCard* done = window ? window->find_card(id) : nullptr;
    if (!done) return;
    done->deleting = false;
    if (delete_sends_card_away(outcome)) window->dismiss_card(id, true);
    else window->request_frame();
  });
}

void CapturePreviewWindow::edit_capture(std::uint64_t id) {
  PreviewCard* c = find_card(id);
  if (!c || !c->live() || c->busy()) return;
  const bool recording = c->is_recording;
  const auto path = c->path;
  dismiss_card(id, true);
  auto& actions = app_.actions;
  if (recording) {
    if (actions.open_video_editor) actions.open_video_editor(path);
    else intents::log_unhandled(fmt::format("the video editor (for {})", path.string()));
  } else {
    if (actions.open_image_path) actions.open_image_path(path, true);
    else intents::log_unhandled(fmt::format("the screenshot editor (for {})", path.string()));
  }
}

void CapturePreviewWindow::show_in_folder(std::uint64_t id) {
  const PreviewCard* c = card(id);
  if (!c || c->deleting) return;
  desktop::reveal_path(c->path);
}

void CapturePreviewWindow::upload_capture(std::uint64_t id) {
  PreviewCard* c = find_card(id);
  if (!c || c->transfer_busy || c->deleting || c->copying || c->done_since) return;
  const auto settings = state::handles(app_).settings;
  if (!settings) return;
  c->transfer_busy = true;
  c->generation->fetch_add(1);
  request_frame();
  run_in_background([cloud = settings->store()->snapshot().cloud, path = c->path] {
                      return upload::upload_if_enabled(cloud, path);
                    },
                    [id](const upload::UploadResult& link) {
                      // The outcome is told even when the card (or the
                      // window) is gone meanwhile.
                      auto* window = find_open();
                      if (!link) {
                        if (window) window->finish_transfer(id, link.error(), false, "Upload failed");
                        else notification::notify("Upload failed", link.error());
                        return;
                      }
                      clipboard::write_text(*link);
                      notification::notify_upload();
                      PreviewCard* done = window ? window->find_card(id) : nullptr;
                      if (!done) return;
                      done->transfer_busy = false;
                      done->done_since = Clock::now();
                      window->request_frame();
                      QTimer::singleShot(kDoneDismissDelay, window, [id] {
                        if (auto* open = find_open(); open && open->find_card(id)) open->dismiss_card(id, true);
                      });
                    });
}

}  // namespace marvokel::preview
