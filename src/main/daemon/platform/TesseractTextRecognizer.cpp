#include "daemon/platform/TesseractTextRecognizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include <malloc.h>

#include <QPainter>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace marvokel::daemon::backends {

// Not file-local: TesseractTextRecognizer::EngineSlot holds an engine.
struct TesseractEngineDeleter {
  void operator()(tesseract::TessBaseAPI* api) const {
    api->End();
    delete api;
  }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, TesseractEngineDeleter>;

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

// An engine for a data folder, language set and correction setting; nothing
// when Tesseract cannot load them.
Engine makeEngine(const std::string& folder, const std::string& languages, bool correction) {
  Engine engine(new tesseract::TessBaseAPI);
  // Language correction is Tesseract's dictionaries; they can only be left out when the engine loads.
  const std::vector<std::string> names{"load_system_dawg", "load_freq_dawg"};
  const std::vector<std::string> values(2, correction ? "1" : "0");
  if (engine->Init(folder.c_str(), languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) !=
      0) {
    return nullptr;
  }
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  return engine;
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

// One language set's engine. `use` is held for a whole recognition (an engine
// reads one image at a time) and guards `engine`.
struct TesseractTextRecognizer::EngineSlot {
  std::mutex use;
  Engine engine;
  std::atomic<bool> made{false};  // `engine` was loaded once
};

std::optional<std::string_view> tesseractLanguageFor(std::string_view tag) {
  for (const auto& [t, language] : kTagLanguages) {
    if (t == tag) return language;
  }
  return std::nullopt;
}

TesseractTextRecognizer::~TesseractTextRecognizer() = default;

TesseractTextRecognizer::TesseractTextRecognizer(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {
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

  const std::string set = joined(languages);
  EngineSlot& slot = slotFor(set, config.languageCorrection);
  std::lock_guard use(slot.use);
  running_.acquire();
  active_.fetch_add(1);
  auto observations = recognizeWith(slot, image, set, config.languageCorrection);
  // The end of a burst: what the recognitions freed is handed back (every
  // pool thread that ran one keeps an arena of its own otherwise).
  if (active_.fetch_sub(1) == 1) ::malloc_trim(0);
  running_.release();
  return observations;
}

TesseractTextRecognizer::EngineSlot& TesseractTextRecognizer::slotFor(const std::string& languages, bool correction) {
  const std::string key = languages + '\n' + (correction ? '1' : '0');
  std::lock_guard lock(slotsMutex_);
  auto& slot = slots_[key];
  if (!slot) slot = std::make_unique<EngineSlot>();
  return *slot;
}

std::size_t TesseractTextRecognizer::enginesMade() const {
  std::lock_guard lock(slotsMutex_);
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const auto& entry) { return entry.second->made.load(); }));
}

std::expected<std::vector<TextObservation>, std::string> TesseractTextRecognizer::recognizeWith(
    EngineSlot& slot, const QImage& image, const std::string& languages, bool correction) {
  // Tesseract runs its networks in OpenMP teams. Requests already spread over
  // the thread pool, and on a busy machine the teams spin waiting for each
  // other: a recognition of seconds took a minute. The limit is kept per
  // thread, so it is set on the thread that recognises.
  omp_set_max_active_levels(0);
  // A set that failed to load is tried again by the next request.
  if (!slot.engine) {
    slot.engine = makeEngine(dataFolder_, languages, correction);
    if (slot.engine) slot.made = true;
  }
  tesseract::TessBaseAPI* engine = slot.engine.get();
  if (engine == nullptr) return std::unexpected("Failed to load the text recognition languages " + languages);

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

}  // namespace marvokel::daemon::backends
