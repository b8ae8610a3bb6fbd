#pragma once

#include <array>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/core/BackgroundTasks.h"
#include "daemon/core/Module.h"
#include "daemon/recognition/TextRecognizer.h"

namespace marvokel::daemon {

// The languages the first pass favours, in this order.
inline constexpr std::array<std::string_view, 17> kPreferredRecognitionLanguages{
    "zh-Hans", "zh-Hant", "zh-HK", "zh-TW", "en-US", "en-GB", "es-ES", "es-MX", "hi-IN",
    "ar-SA",   "ar",      "pt-BR", "pt-PT", "ru-RU", "ja-JP", "de-DE", "fr-FR"};

// Whether `text` (UTF-8) holds a CJK ideograph (U+3400-4DBF, U+4E00-9FFF, U+F900-FAFF).
bool containsCJKIdeograph(std::string_view text);

// One line per observation: the first candidate holding a CJK ideograph, else
// the top one; observations without candidates give no line. Pure.
std::string collectText(const std::vector<TextObservation>& observations);

// "ocr": the text in an image file, lines separated by line feeds.
class OCRModule final : public ContractModule<protocol::DaemonContract::OCR> {
 public:
  OCRModule(LineWriter& out, std::shared_ptr<TextRecognizer> recognizer);

  void handleRecognize(const std::optional<protocol::Params>& params, const std::string& requestId);
  // Decodes the file and runs the passes; the text or the failure's message. Any thread.
  std::expected<std::string, std::string> recognizeText(const std::string& path) const;
  // One pass: its trimmed text. Any thread.
  std::expected<std::string, std::string> performRecognition(const QImage& image, const RecognitionConfig& config) const;

  // The first pass's languages: the preferred ones the recogniser reads, in
  // the preferred order; nothing when it reads none of them.
  std::optional<std::vector<std::string>> firstPassLanguages() const;

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;

  std::shared_ptr<TextRecognizer> recognizer_;
  BackgroundTasks tasks_;  // last: its jobs use the members above
};

}  // namespace marvokel::daemon
