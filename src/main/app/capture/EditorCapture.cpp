// The capture an editor asked for: the selection is captured into a private
// temporary file, read back and handed to the editor as a data URL.
#include <QImage>

#include "app/util/ImageReading.h"
#include "app/util/JobPool.h"
#include "app/capture/Coordinator.h"
#include "app/capture/ScreenshotJob.h"
#include "app/capture/SessionState.h"
#include "app/capture/flows/CaptureEntries.h"
#include "common/encoding/Base64.h"
#include "common/files/FileIo.h"

namespace marvokel::capture {
namespace {

inline constexpr const char* kCaptureProducedNoImage = "The capture produced no image";

struct EditorImage {
  std::string data_url;
  int width = 0;
  int height = 0;
};

// Reads and measures the capture, removing the file in every case.
std::optional<EditorImage> read_editor_image(const std::filesystem::path& path) {
  auto bytes = files::read_file(path);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (!bytes) return std::nullopt;
  const QImage image = images::read_image_bytes(*bytes);
  if (image.isNull()) return std::nullopt;
  return EditorImage{"data:image/png;base64," + encoding::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())), image.width(), image.height()};
}

}  // namespace

bool capture_for_editor(state::AppContext& context, PendingEditorCapture pending) {
  Coordinator* coordinator = find_coordinator(context);
  if (!coordinator) return false;
  const QPointer<QWidget> window = pending.window;
  if (!coordinator->set_pending_editor_capture(std::move(pending))) return false;
  // Out of the way, so the capture does not show it.
  if (window) window->hide();
  begin_area_capture(context, OverlayPurpose::EditorCapture);
  return true;
}

void Coordinator::start_editor_capture(CaptureRequest request, IconJob icon_job) {
  PendingEditorCapture editor = std::move(*pending_editor_);
  pending_editor_.reset();
  auto temporary = coordinator::temporary_capture_path("marvokel-editor");
  if (!temporary) {
    bring_to_front(editor.window);
    notify("Capture Failed", temporary.error().message());
    abandon(std::move(request));
    return;
  }
  const auto generation = request.generation;
  auto job = capture_to_temp(request, *temporary, std::move(icon_job));
  open_capture_in_editor(job, generation, std::move(editor));
}

void Coordinator::open_capture_in_editor(QFuture<CaptureJobResult> job, std::optional<std::uint64_t> generation,
                                         PendingEditorCapture editor) {
  job.then(tasks(), [this, generation, editor](CaptureJobResult result) {
    settle_capture_generation(context_, generation, result.released);
    if (!result.path) {
      bring_to_front(editor.window);
      notify("Capture Failed", result.path.error().message());
      return;
    }
    util::run_job([path = *result.path] { return read_editor_image(path); })
        .then(tasks(), [this, editor](std::optional<EditorImage> image) {
          bring_to_front(editor.window);
          if (!image) {
            notify("Capture Failed", kCaptureProducedNoImage);
            return;
          }
          // An editor that is gone receives nothing.
          if (editor.window && editor.insert_image) editor.insert_image(image->data_url, image->width, image->height);
        });
  });
}

QFuture<CaptureJobResult> Coordinator::capture_to_temp(CaptureRequest& request, std::filesystem::path temporary,
                                                       IconJob icon_job) {
  return util::run_job([services = services_, area = request.area, path = std::move(temporary),
                    frame = std::move(request.frozen_frame), ids = std::move(request.excluded_window_ids),
                    generation = request.generation, icon_job = std::move(icon_job),
                    hold = std::move(request.icon_hold)]() mutable {
    auto result = coordinator::capture_selection_to_temp(services, area, path, std::move(frame), std::move(ids),
                                                         generation, std::move(icon_job));
    hold.reset();
    return result;
  });
}

}  // namespace marvokel::capture
