#include "app/capture/recognition/Recognition.h"

#include <system_error>

#include <fmt/format.h>

#include "app/daemon/AnalysisRequests.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace marvokel::capture {

std::string_view analysis_failure_title(AnalysisKind kind) {
  return kind == AnalysisKind::Text ? "OCR Failed" : "Scan Failed";
}

AnalysisOutcome analysis_outcome(AnalysisKind kind, std::string_view recognised) {
  const std::string_view trimmed = text::trim_unicode_whitespace(recognised);
  const bool text = kind == AnalysisKind::Text;
  if (trimmed.empty()) {
    if (text) return {"No Text Found", "No text was detected in the selected area", std::nullopt};
    return {"No QR Code Found", "No QR code was detected in the selected area", std::nullopt};
  }
  if (text) return {"Text copied", "Recognized text has been copied to the clipboard", std::string(trimmed)};
  return {"QR Code Copied", "QR code value has been copied to clipboard", std::string(trimmed)};
}

AnalysisOutcome analysis_failure(AnalysisKind kind) {
  if (kind == AnalysisKind::Text) return {"OCR Failed", "Failed to extract text from the image", std::nullopt};
  return {"Scan Failed", "Failed to scan QR code from the image", std::nullopt};
}

}  // namespace marvokel::capture

namespace marvokel::capture::coordinator {
namespace {

daemon::DaemonResult<std::string> recognise(const std::filesystem::path& image, daemon::DaemonClient& client,
                                            AnalysisKind kind) {
  if (auto running = client.check_running(); !running) return std::unexpected(running.error());
  // The daemon reads a text path; one that is not UTF-8 cannot be sent.
  const std::string& path = image.native();
  if (!text::is_valid_utf8(path))
    return std::unexpected(daemon::DaemonError::message("the image path is not valid UTF-8"));
  if (kind == AnalysisKind::Text) {
    auto result = daemon::recognize_text(client, path);
    if (!result) return std::unexpected(result.error());
    return std::move(result->text);
  }
  auto result = daemon::detect_qr_code(client, path);
  if (!result) return std::unexpected(result.error());
  return std::move(result->payload);
}

}  // namespace

AnalysisOutcome recognize_text_or_qr(const std::filesystem::path& image, daemon::DaemonClient& client,
                                     AnalysisKind kind) {
  auto recognised = recognise(image, client, kind);
  std::error_code ignored;
  std::filesystem::remove(image, ignored);
  if (recognised) return analysis_outcome(kind, *recognised);
  const std::string& error = recognised.error().text();
  client.diagnostic(log::Level::error, kind == AnalysisKind::Text ? fmt::format("[ocr] recognize failed: {}", error)
                                                                 : fmt::format("[qrcode] detect failed: {}", error));
  return analysis_failure(kind);
}

}  // namespace marvokel::capture::coordinator
