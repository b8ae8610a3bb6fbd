#include "daemon/recognition/OCRModule.h"

#include <algorithm>

#include <QString>

#include "common/protocol/ErrorCodes.h"
#include "common/text/Utf8.h"
#include "daemon/recognition/ImageFileRequest.h"

namespace marvokel::daemon {

bool containsCJKIdeograph(std::string_view text) { return text::contains_cjk_ideograph(text); }

std::string collectText(const std::vector<TextObservation>& observations) {
  std::string text;
  bool first = true;
  for (const TextObservation& observation : observations) {
    if (observation.candidates.empty()) continue;
    const auto cjk = std::find_if(observation.candidates.begin(), observation.candidates.end(),
                                  [](const std::string& c) { return containsCJKIdeograph(c); });
    const std::string& chosen = cjk != observation.candidates.end() ? *cjk : observation.candidates.front();
    if (!first) text += '\n';
    text += chosen;
    first = false;
  }
  return text;
}

OCRModule::OCRModule(LineWriter& out, std::shared_ptr<TextRecognizer> recognizer)
    : ContractModule(out), recognizer_(std::move(recognizer)) {}

void OCRModule::handleMethod(Method method, const std::optional<protocol::Params>& params,
                             const std::string& requestId) {
  switch (method) {
    case Method::recognize:
      handleRecognize(params, requestId);
      return;
  }
}

void OCRModule::handleRecognize(const std::optional<protocol::Params>& params, const std::string& requestId) {
  handleImageFileRequest(*this, tasks_, params, requestId,
                         {.resultKey = "text",
                          .failureCode = protocol::error_code::kOcrFailed,
                          .work = [this](const std::string& path) { return recognizeText(path); }});
}

std::optional<std::vector<std::string>> OCRModule::firstPassLanguages() const {
  const std::vector<std::string> supported = recognizer_->supportedLanguages();
  std::vector<std::string> languages;
  for (std::string_view tag : kPreferredRecognitionLanguages) {
    if (std::find(supported.begin(), supported.end(), tag) != supported.end()) languages.emplace_back(tag);
  }
  if (languages.empty()) return std::nullopt;
  return languages;
}

std::expected<std::string, std::string> OCRModule::recognizeText(const std::string& path) const {
  const std::optional<QImage> image = decodeFirstImage(path);
  if (!image) return std::unexpected(std::string(kImageDecodeFailed));

  auto first = performRecognition(*image, {.languages = firstPassLanguages(),
                                           .languageCorrection = false,
                                           .automaticLanguageDetection = false});
  if (!first || !first->empty()) return first;
  return performRecognition(*image, {.languages = std::nullopt,
                                     .languageCorrection = true,
                                     .automaticLanguageDetection = true});
}

std::expected<std::string, std::string> OCRModule::performRecognition(const QImage& image,
                                                                      const RecognitionConfig& config) const {
  auto observations = recognizer_->recognize(image, config);
  if (!observations) return std::unexpected(std::move(observations.error()));
  return std::string(text::trim_unicode_whitespace(collectText(*observations)));
}

}  // namespace marvokel::daemon
