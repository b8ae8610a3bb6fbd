// The coordinator's side of text recognition and QR scanning: the selection
// is captured into a private temporary file, the daemon reads it in a
// background job, and the newest request alone writes the clipboard and
// shows its toast.

#include "app/util/JobPool.h"
#include "app/capture/Coordinator.h"
#include "app/capture/ScreenshotJob.h"
#include "app/capture/SessionState.h"
#include "app/capture/recognition/Recognition.h"
#include "app/system/Clipboard.h"
#include "common/log/Log.h"

namespace marvokel::capture {
namespace {

void log_capture_failure(const std::string& message) {
  log::error("capture", "analysis capture failed: {}", message);
}

}  // namespace

void Coordinator::start_text_or_qr_analysis(CaptureRequest request, IconJob icon_job) {
  const std::uint64_t request_value = ++analysis_counter_;
  const AnalysisKind kind =
      request.purpose == OverlayPurpose::TextRecognition ? AnalysisKind::Text : AnalysisKind::QrCode;
  auto temporary = coordinator::temporary_capture_path(kind == AnalysisKind::Text ? "marvokel-ocr" : "marvokel-qrcode");
  if (!temporary) {
    // Nothing was captured: the request ends as a failed capture would.
    log_capture_failure(temporary.error().message());
    notify(std::string(analysis_failure_title(kind)), std::string(kAnalysisCaptureFailedBody));
    abandon(std::move(request));
    return;
  }
  const auto generation = request.generation;
  auto job = capture_to_temp(request, *temporary, std::move(icon_job));
  run_text_or_qr_analysis(std::move(job), generation, kind, request_value);
}

void Coordinator::run_text_or_qr_analysis(QFuture<CaptureJobResult> job, std::optional<std::uint64_t> generation,
                                          AnalysisKind kind, std::uint64_t request_value) {
  job.then(tasks(), [this, generation, kind, request_value](CaptureJobResult result) {
    settle_capture_generation(context_, generation, result.released);
    if (!result.path) {
      log_capture_failure(result.path.error().message());
      if (analysis_counter_ == request_value)
        notify(std::string(analysis_failure_title(kind)), std::string(kAnalysisCaptureFailedBody));
      return;
    }
    util::run_job([path = *result.path, client = services_.daemon, kind] {
      return coordinator::recognize_text_or_qr(path, *client, kind);
    }).then(tasks(), [this, request_value](AnalysisOutcome outcome) {
      if (analysis_counter_ != request_value) return;  // a newer request reports instead
      if (outcome.copy) {
        clipboard::write_text(*outcome.copy);
        notify_app(outcome.title, outcome.body);
      } else {
        notify(outcome.title, outcome.body);
      }
    });
  });
}

}  // namespace marvokel::capture
