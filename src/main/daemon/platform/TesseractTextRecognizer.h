#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/TextRecognizer.h"

namespace marvokel::daemon::platform {

// The Tesseract language of a language tag ("zh-Hans" -> "chi_sim"); nothing
// for a tag without one. Pure.
std::optional<std::string_view> tesseractLanguageFor(std::string_view tag);

// Text recognition with Tesseract's LSTM engine. Each pool thread keeps its
// own engines (one per language set and correction setting), made at first use.
// Tesseract gives one reading per line, so every observation has one candidate.
class TesseractTextRecognizer final : public TextRecognizer {
 public:
  // `dataFolder`: where the *.traineddata files are; empty = TESSDATA_PREFIX,
  // else the system's folder.
  explicit TesseractTextRecognizer(std::string dataFolder = {});

  std::vector<std::string> supportedLanguages() override;
  std::expected<std::vector<TextObservation>, std::string> recognize(const QImage& image,
                                                                     const RecognitionConfig& config) override;

  // The installed Tesseract languages ("eng", ...), without the script
  // detector, in the order of the language tags first, then by name.
  std::vector<std::string> installedLanguages() const;

 private:
  std::string dataFolder_;
};

}  // namespace marvokel::daemon::platform
