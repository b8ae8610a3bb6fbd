#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marvokel::daemon {
class DaemonClient;
}

// Text recognition and QR-code scanning of a captured area: the daemon reads
// the temporary image, the result is trimmed and becomes a toast and, when
// not empty, a clipboard text.
namespace marvokel::capture {

enum class AnalysisKind : std::uint8_t { Text = 1, QrCode = 2 };

// What the recognition job hands back to the UI task.
struct AnalysisOutcome {
  std::string title;
  std::string body;
  std::optional<std::string> copy;  // the text for the clipboard
  friend bool operator==(const AnalysisOutcome&, const AnalysisOutcome&) = default;
};

// "OCR Failed" or "Scan Failed".
std::string_view analysis_failure_title(AnalysisKind kind);
// The body of the toast when the area could not be captured at all.
inline constexpr std::string_view kAnalysisCaptureFailedBody = "Failed to capture the selected area";

// The outcome for a recognised text or payload: trimmed of Unicode white
// space at both ends; empty gives the "nothing found" toast.
AnalysisOutcome analysis_outcome(AnalysisKind kind, std::string_view recognised);
// The outcome when recognition failed.
AnalysisOutcome analysis_failure(AnalysisKind kind);

}  // namespace marvokel::capture

namespace marvokel::capture::coordinator {

// Background job: asks the daemon to read `image` ("ocr" or "qrcode") and
// turns the answer into an outcome. Failures are logged ("[ocr] recognize
// failed: {}", "[qrcode] detect failed: {}") and give the failure outcome.
// The image is removed in every case. Blocks up to the daemon's start and
// reply time-outs.
AnalysisOutcome recognize_text_or_qr(const std::filesystem::path& image, daemon::DaemonClient& client,
                                     AnalysisKind kind);

}  // namespace marvokel::capture::coordinator
