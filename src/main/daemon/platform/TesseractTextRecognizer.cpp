#include "daemon/platform/TesseractTextRecognizer.h"

#include "common/text/Utf8.h"
#include "daemon/platform/GlyphLikeness.h"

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

// A Latin reading this sure is the line: it never goes through another script's pass.
constexpr double kSure = 88;
// A later reading wins only by this much mean confidence.
constexpr double kClearlyBetter = 3;
// Below this no reading is the line's: a script none of the languages knows reads as junk.
constexpr double kJunk = 60;
// The same for a reading of figures and signs alone, which junk never is and which
// Tesseract reads less surely than words ("= 42" at 54).
constexpr double kFiguresJunk = 30;
// Simplified and traditional readings this far apart in confidence need no look at the ink.
constexpr double kVariantMargin = 2;

enum class Script { latin, han, japanese, hebrew, arabic, cyrillic, devanagari, other };

Script scriptOf(std::string_view language) {
  static constexpr std::array<std::pair<std::string_view, Script>, 12> kScripts{{
      {"chi_sim", Script::han},      {"chi_tra", Script::han},   {"jpn", Script::japanese},
      {"heb", Script::hebrew},       {"yid", Script::hebrew},    {"ara", Script::arabic},
      {"fas", Script::arabic},       {"urd", Script::arabic},    {"rus", Script::cyrillic},
      {"ukr", Script::cyrillic},     {"hin", Script::devanagari}, {"mar", Script::devanagari},
  }};
  for (const auto& [name, script] : kScripts) {
    if (name == language) return script;
  }
  for (std::string_view latin : {"eng", "spa", "por", "deu", "fra", "ita", "nld", "pol", "ces", "swe", "dan", "nor",
                                 "fin", "tur", "vie", "ron", "hun", "cat", "ind"}) {
    if (language == latin) return Script::latin;
  }
  return Script::other;
}

bool isIdeograph(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Whether `c` is written in `script` (never for digits and signs, which every script shares).
bool writtenIn(char32_t c, Script script) {
  switch (script) {
    case Script::latin:
      return c < 0x250 && QChar::isLetter(c);
    case Script::han:
      return isIdeograph(c);
    case Script::japanese:
      return isIdeograph(c) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) ||
             (c >= 0xFF66 && c <= 0xFF9F);
    case Script::hebrew:
      return (c >= 0x591 && c <= 0x5F4) || (c >= 0xFB1D && c <= 0xFB4F);  // points and accents too
    case Script::arabic:
      return (c >= 0x620 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0xFB50 && c <= 0xFDFF) ||
             (c >= 0xFE70 && c <= 0xFEFF);
    case Script::cyrillic:
      return c >= 0x400 && c <= 0x52F;
    case Script::devanagari:
      return c >= 0x900 && c <= 0x97F;
    case Script::other:
      return c >= 0x250 && QChar::isLetter(c);
  }
  return false;
}

// Whether a reading by a language of `script` holds that script's text: at
// least half of its characters, not counting blanks and ASCII digits (a
// Chinese model turns "+7.6%" into "十7.6%", and a date is "2024年3月").
bool holdsItsScript(const LineReading& reading, Script script) {
  if (script == Script::latin) return true;
  int own = 0, counted = 0;
  for (const char32_t c : QString::fromStdString(reading.text).toUcs4()) {
    if (c == ' ' || c == '\t' || c == 0x3000 || (c >= '0' && c <= '9')) continue;
    ++counted;
    own += writtenIn(c, script) ? 1 : 0;
  }
  return own > 0 && own * 2 >= counted;
}

bool holdsLetters(const std::string& text) {
  const QString s = QString::fromStdString(text);
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// Whether a reading is sure enough, and of its own script, to be a line's text.
bool isALine(const LineReading& reading) {
  return reading.confidence >= (holdsLetters(reading.text) ? kJunk : kFiguresJunk) &&
         holdsItsScript(reading, scriptOf(reading.language));
}

// The pass's languages grouped by script, in order of each script's first language.
std::vector<std::vector<std::string>> byScript(const std::vector<std::string>& languages) {
  std::vector<std::vector<std::string>> groups;
  for (const std::string& language : languages) {
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const auto& g) { return scriptOf(g.front()) == scriptOf(language); });
    if (group != groups.end()) {
      group->push_back(language);
    } else {
      groups.push_back({language});
    }
  }
  return groups;
}

// The language that reads the page and finds its lines: the first Latin one
// (cheap, and the one that reads digits and signs right), else the first.
const std::string& layoutLanguage(const std::vector<std::string>& languages) {
  const auto latin = std::find_if(languages.begin(), languages.end(),
                                  [](const std::string& l) { return scriptOf(l) == Script::latin; });
  return latin != languages.end() ? *latin : languages.front();
}

// The lines of the engine's last recognition, with their characters.
std::vector<LineReading> readResults(tesseract::TessBaseAPI& engine, const std::string& language) {
  std::vector<LineReading> lines;
  std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
  if (!it || it->Empty(tesseract::RIL_SYMBOL)) return lines;
  int words = 0;
  const auto box = [&](tesseract::PageIteratorLevel level) {
    int left = 0, top = 0, right = 0, bottom = 0;
    it->BoundingBox(level, &left, &top, &right, &bottom);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
  };
  const auto finishLine = [&] {
    if (lines.empty()) return;
    LineReading& line = lines.back();
    line.confidence = words > 0 ? line.confidence / words : 0;
    while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == '\r')) line.text.pop_back();
    if (line.text.empty()) lines.pop_back();
  };
  do {
    if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      finishLine();
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      lines.push_back({language, box(tesseract::RIL_TEXTLINE), text ? std::string(text.get()) : std::string(), 0, {}});
      words = 0;
    }
    if (it->IsAtBeginningOf(tesseract::RIL_WORD)) {
      lines.back().confidence += it->Confidence(tesseract::RIL_WORD);
      ++words;
    }
    std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
    if (symbol) lines.back().characters.push_back({box(tesseract::RIL_SYMBOL), symbol.get()});
  } while (it->Next(tesseract::RIL_SYMBOL));
  finishLine();
  return lines;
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

const LineReading& chooseHanVariant(const QImage& page, const LineReading& best,
                                    const std::map<std::string, LineReading>& readings,
                                    const std::vector<std::string>& languages) {
  if (scriptOf(best.language) != Script::han) return best;
  const auto simplified = readings.find("chi_sim"), traditional = readings.find("chi_tra");
  if (simplified == readings.end() || traditional == readings.end()) return best;
  // Each model knows only its own characters and reads the other's with some
  // it is unsure of: a clear gap in confidence tells the variant.
  const double gap = simplified->second.confidence - traditional->second.confidence;
  if (gap > kVariantMargin) return simplified->second;
  if (gap < -kVariantMargin) return traditional->second;
  // Each character that the two read differently votes for the reading it looks like.
  double vote = 0;  // above 0: simplified
  for (const LineReading::Character& s : simplified->second.characters) {
    if (!text::contains_cjk_ideograph(s.text)) continue;
    const LineReading::Character* t = nullptr;
    int overlap = 0;
    for (const LineReading::Character& candidate : traditional->second.characters) {
      const QRect common = s.box.intersected(candidate.box);
      const int area = common.isEmpty() ? 0 : common.width() * common.height();
      if (area > overlap) overlap = area, t = &candidate;
    }
    const int smaller = std::min(s.box.width() * s.box.height(), t ? t->box.width() * t->box.height() : 0);
    if (t == nullptr || t->text == s.text || !text::contains_cjk_ideograph(t->text) || overlap * 2 < smaller) continue;
    const QImage crop = page.copy(s.box.united(t->box));
    vote += glyphLikeness(crop, QString::fromStdString(s.text)) - glyphLikeness(crop, QString::fromStdString(t->text));
  }
  if (vote > 0) return simplified->second;
  if (vote < 0) return traditional->second;
  const auto first = std::find_if(languages.begin(), languages.end(),
                                  [](const std::string& l) { return scriptOf(l) == Script::han; });
  return first != languages.end() && *first == "chi_tra" ? traditional->second : simplified->second;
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

  running_.acquire();
  active_.fetch_add(1);
  auto observations = recognizeLines(onWhite(image), languages, config.languageCorrection);
  // The end of a burst: what the recognitions freed is handed back (every
  // pool thread that ran one keeps an arena of its own otherwise).
  if (active_.fetch_sub(1) == 1) ::malloc_trim(0);
  running_.release();
  return observations;
}

std::expected<std::vector<TextObservation>, std::string> TesseractTextRecognizer::recognizeLines(
    const QImage& flat, const std::vector<std::string>& languages, bool correction) {
  // The page in the layout language: where the lines are, and a first reading of each.
  const std::string& layout = layoutLanguage(languages);
  auto page = readWith(layout, correction, flat, std::nullopt);
  if (!page) return std::unexpected(std::move(page.error()));
  const std::vector<std::vector<std::string>> scripts = byScript(languages);
  const bool latinLayout = scriptOf(layout) == Script::latin;
  std::vector<TextObservation> observations;
  for (LineReading& first : *page) {
    std::map<std::string, LineReading> readings;
    const QRect box = first.box;
    const LineReading* best = &(readings[first.language] = std::move(first));
    // A sure Latin reading is the line, and so is one of figures and signs
    // alone (a Chinese model reads "+" as "十"). Anything else is read again,
    // alone, by the languages of one script after another (loaded together,
    // Tesseract keeps reading in whichever language it used last, so Chinese
    // came back half in the other script and digits went through Chinese).
    const bool settled = latinLayout && (best->confidence >= kSure ||
                                         (best->confidence >= kFiguresJunk && !holdsLetters(best->text)));
    if (!settled) {
      for (const std::vector<std::string>& group : scripts) {
        const Script script = scriptOf(group.front());
        bool claimed = false;  // the script's first reading holds its text
        for (const std::string& language : group) {
          if (language == layout) {
            claimed = holdsItsScript(*best, script);
            continue;
          }
          // The other languages of a script are tried only once the script has claimed the line.
          if (language != group.front() && !claimed) break;
          auto line = readWith(language, correction, flat, box);
          if (!line) return std::unexpected(std::move(line.error()));
          if (line->empty()) break;
          LineReading& reading = readings[language] = std::move(line->front());
          if (!holdsItsScript(reading, script)) break;
          claimed = true;
          // Over a reading that is no line's, any better one wins.
          const bool bestCounts = isALine(*best);
          if (reading.confidence > best->confidence + (bestCounts ? kClearlyBetter : 0)) best = &reading;
        }
        if (claimed && best->confidence >= kSure && scriptOf(best->language) == script) break;
      }
      best = &chooseHanVariant(flat, *best, readings, languages);
    }
    // A line no language reads with some confidence is in a script none of them knows.
    if (!isALine(*best)) continue;
    // Table borders read as lines of blanks.
    if (!text::trim_unicode_whitespace(best->text).empty()) observations.push_back({{best->text}});
  }
  return observations;
}

TesseractTextRecognizer::EngineSlot& TesseractTextRecognizer::slotFor(const std::string& language, bool correction) {
  const std::string key = language + '\n' + (correction ? '1' : '0');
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

std::expected<std::vector<LineReading>, std::string> TesseractTextRecognizer::readWith(
    const std::string& language, bool correction, const QImage& flat, std::optional<QRect> line) {
  EngineSlot& slot = slotFor(language, correction);
  std::lock_guard use(slot.use);
  // Tesseract runs its networks in OpenMP teams. Requests already spread over
  // the thread pool, and on a busy machine the teams spin waiting for each
  // other: a recognition of seconds took a minute. The limit is kept per
  // thread, so it is set on the thread that recognises.
  omp_set_max_active_levels(0);
  // A language that failed to load is tried again by the next request.
  if (!slot.engine) {
    slot.engine = makeEngine(dataFolder_, language, correction);
    if (slot.engine) slot.made = true;
  }
  tesseract::TessBaseAPI* engine = slot.engine.get();
  if (engine == nullptr) return std::unexpected("Failed to load the text recognition languages " + language);

  engine->SetImage(flat.constBits(), flat.width(), flat.height(), 3, static_cast<int>(flat.bytesPerLine()));
  engine->SetSourceResolution(kScreenResolutionPpi);
  engine->SetPageSegMode(line ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_AUTO);
  if (line) {
    // The line's box is tight around its ink; a single line reads better with some paper around it.
    const int margin = std::max(4, line->height() / 4);
    const QRect around = line->adjusted(-margin, -margin, margin, margin).intersected(flat.rect());
    engine->SetRectangle(around.x(), around.y(), around.width(), around.height());
  }
  if (engine->Recognize(nullptr) != 0) {
    engine->Clear();
    return std::unexpected("Text recognition failed");
  }
  std::vector<LineReading> lines = readResults(*engine, language);
  engine->Clear();
  return lines;
}

}  // namespace marvokel::daemon::backends
