#include "daemon/platform/TesseractTextRecognizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include <QPainter>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace marvokel::daemon::platform {

namespace {

constexpr std::string_view kSystemDataFolder = "/usr/share/tesseract-ocr/5/tessdata";
// Screen captures carry no resolution; this is what text on a screen is made for.
constexpr int kScreenResolutionPpi = 96;

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTagLanguages{{
    {"zh-Hans", "chi_sim"}, {"zh-Hant", "chi_tra"}, {"zh-HK", "chi_tra"}, {"zh-TW", "chi_tra"},
    {"en-US", "eng"},       {"en-GB", "eng"},       {"es-ES", "spa"},     {"es-MX", "spa"},
    {"hi-IN", "hin"},       {"ar-SA", "ara"},       {"ar", "ara"},        {"pt-BR", "por"},
    {"pt-PT", "por"},       {"ru-RU", "rus"},       {"ja-JP", "jpn"},     {"de-DE", "deu"},
    {"fr-FR", "fra"},
}};

std::string joined(const std::vector<std::string>& languages) {
  std::string all;
  for (const auto& language : languages) {
    if (!all.empty()) all += '+';
    all += language;
  }
  return all;
}

struct EngineDeleter {
  void operator()(tesseract::TessBaseAPI* api) const {
    api->End();
    delete api;
  }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;

// This thread's engine for a data folder, language set and correction setting;
// nothing when Tesseract cannot load them.
tesseract::TessBaseAPI* threadEngine(const std::string& folder, const std::string& languages, bool correction) {
  thread_local std::map<std::string, Engine> engines;
  const std::string key = folder + '\n' + languages + '\n' + (correction ? '1' : '0');
  if (auto it = engines.find(key); it != engines.end()) return it->second.get();

  Engine engine(new tesseract::TessBaseAPI);
  // Language correction is Tesseract's dictionaries; they can only be left out when the engine loads.
  const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
  const std::vector<std::string> values(2, correction ? "1" : "0");
  if (engine->Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) !=
      0) {
    return nullptr;
  }
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  return engines.emplace(key, std::move(engine)).first->second.get();
}

// Opaque 8-bit RGB: what is transparent reads as white paper.
QImage onWhite(const QImage& image) {
  QImage flat(image.size(), QImage::Format_RGB888);
  flat.fill(Qt::white);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  return flat;
}

}  // namespace

std::optional<std::string_view> tesseractLanguageFor(std::string_view tag) {
  for (const auto& [t, language] : kTagLanguages) {
    if (t == tag) return language;
  }
  return std::nullopt;
}

TesseractTextRecognizer::TesseractTextRecognizer(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
  // Tesseract runs its networks in OpenMP teams. Requests already spread over
  // the thread pool, and on a busy machine the teams spin waiting for each
  // other: a recognition of seconds took a minute. No parallel region becomes
  // active in this process, so each recognition keeps to its own thread.
  omp_set_max_active_levels(0);
  if (dataFolder_.empty()) {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    dataFolder_ = prefix != nullptr && *prefix != '\0' ? prefix : std::string(kSystemDataFolder);
  }
}

std::vector<std::string> TesseractTextRecognizer::installedLanguages() const {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder_, ec)) {
    const auto& path = entry.path();
    if (path.extension() != ".traineddata") continue;
    std::string stem = path.stem().string();
    if (stem != "osd" && stem != "equ") found.push_back(std::move(stem));
  }
  std::vector<std::string> ordered;
  for (const auto& [tag, language] : kTagLanguages) {
    if (std::find(found.begin(), found.end(), language) != found.end() &&
        std::find(ordered.begin(), ordered.end(), language) == ordered.end()) {
      ordered.emplace_back(language);
    }
  }
  std::sort(found.begin(), found.end());
  for (auto& language : found) {
    if (std::find(ordered.begin(), ordered.end(), language) == ordered.end()) ordered.push_back(std::move(language));
  }
  return ordered;
}

std::vector<std::string> TesseractTextRecognizer::supportedLanguages() {
  const std::vector<std::string> installed = installedLanguages();
  std::vector<std::string> tags;
  for (const auto& [tag, language] : kTagLanguages) {
    if (std::find(installed.begin(), installed.end(), language) != installed.end()) tags.emplace_back(tag);
  }
  return tags;
}

std::expected<std::vector<TextObservation>, std::string> TesseractTextRecognizer::recognize(
    const QImage& image, const RecognitionConfig& config) {
  std::vector<std::string> languages;
  if (config.languages) {
    for (const auto& tag : *config.languages) {
      const auto language = tesseractLanguageFor(tag);
      if (language && std::find(languages.begin(), languages.end(), *language) == languages.end()) {
        languages.emplace_back(*language);
      }
    }
  }
  // Tesseract cannot tell the language itself: without a choice it reads with every installed one.
  if (languages.empty()) languages = installedLanguages();
  if (languages.empty()) return std::unexpected("No text recognition languages are installed");

  tesseract::TessBaseAPI* engine = threadEngine(dataFolder_, joined(languages), config.languageCorrection);
  if (engine == nullptr) return std::unexpected("Failed to load the text recognition languages " + joined(languages));

  const QImage flat = onWhite(image);
  engine->SetImage(flat.constBits(), flat.width(), flat.height(), 3, static_cast<int>(flat.bytesPerLine()));
  engine->SetSourceResolution(kScreenResolutionPpi);
  if (engine->Recognize(nullptr) != 0) {
    engine->Clear();
    return std::unexpected("Text recognition failed");
  }

  std::vector<TextObservation> observations;
  std::unique_ptr<tesseract::ResultIterator> it(engine->GetIterator());
  if (it) {
    do {
      std::unique_ptr<char[]> line(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      if (!line) continue;
      std::string text(line.get());
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (!text.empty()) observations.push_back({{std::move(text)}});
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  it.reset();
  engine->Clear();
  return observations;
}

}  // namespace marvokel::daemon::platform
