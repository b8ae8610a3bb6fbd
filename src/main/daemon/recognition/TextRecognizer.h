#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

namespace marvokel::daemon {

// One line of recognised text: its candidate readings, best first (at most five).
struct TextObservation {
  std::vector<std::string> candidates;
};

// How one recognition pass runs.
struct RecognitionConfig {
  // Language tags ("zh-Hans", "en-US", ...) in order of preference; nothing
  // lets the recogniser choose.
  std::optional<std::vector<std::string>> languages;
  bool languageCorrection = false;
  bool automaticLanguageDetection = false;
};

// Text recognition on decoded images. Both calls may run on several pool
// threads at once and block until done.
class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;
  // The language tags it can read, in no particular order.
  virtual std::vector<std::string> supportedLanguages() = 0;
  // The lines in reading order, or the failure's message.
  virtual std::expected<std::vector<TextObservation>, std::string> recognize(const QImage& image,
                                                                             const RecognitionConfig& config) = 0;
};

}  // namespace marvokel::daemon
