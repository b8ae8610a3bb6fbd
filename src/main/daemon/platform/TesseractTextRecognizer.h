#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include <QRect>

#include "daemon/recognition/TextRecognizer.h"

namespace marvokel::daemon::backends {

// The Tesseract language of a language tag ("zh-Hans" -> "chi_sim"); nothing
// for a tag without one. Pure.
std::optional<std::string_view> tesseractLanguageFor(std::string_view tag);

// One line of a page as one language read it: where it is, its text, the
// mean confidence of its words (0-100), and each character with its box.
struct LineReading {
  struct Character {
    QRect box;
    std::string text;
  };
  std::string language;
  QRect box;
  std::string text;
  double confidence = 0;
  std::vector<Character> characters;
};

// Of a line read as simplified and as traditional Chinese, the reading with
// the clearly higher confidence; when the two are close, the one whose
// differing characters look more like the ink where they stand (drawn in the
// system's fonts); on a tie, the one whose language comes first in
// `languages`. Any other reading is returned as it is. `readings` holds the
// line's readings by language.
const LineReading& chooseHanVariant(const QImage& page, const LineReading& best,
                                    const std::map<std::string, LineReading>& readings,
                                    const std::vector<std::string>& languages);

// Text recognition with Tesseract's LSTM engine, one language at a time: the
// first Latin language (else the first) reads the page and finds the lines;
// a line it reads surely, or as figures and signs alone, is done. Any other
// line is read again by the languages of one script after another, a script
// counting only when its reading holds that script's characters; the clearest
// reading wins (a later one only when clearly better), simplified and
// traditional Chinese are told apart by confidence and then by the shapes of
// the characters where they differ, and a line no language reads with some
// confidence is left out. One engine per language and correction setting,
// made at first use and reused by every request; an engine reads one image at
// a time, and at most kConcurrentRecognitions run at once. When the last
// recognition of a burst ends, the memory the recognitions freed goes back to
// the system. Tesseract gives one reading per line, so every observation has
// one candidate.
class TesseractTextRecognizer final : public TextRecognizer {
 public:
  // Each recognition holds hundreds of megabytes of network state while it
  // runs; more at once would only trade memory for little speed.
  static constexpr int kConcurrentRecognitions = 2;

  // `dataFolder`: where the *.traineddata files are; empty = TESSDATA_PREFIX,
  // else the system's folder.
  explicit TesseractTextRecognizer(std::string dataFolder = {});
  ~TesseractTextRecognizer() override;

  std::vector<std::string> supportedLanguages() override;
  std::expected<std::vector<TextObservation>, std::string> recognize(const QImage& image,
                                                                     const RecognitionConfig& config) override;

  // The installed Tesseract languages ("eng", ...), without the script
  // detector, in the order of the language tags first, then by name.
  std::vector<std::string> installedLanguages() const;

  // How many engines were made so far (one per language and setting).
  std::size_t enginesMade() const;

 private:
  struct EngineSlot;
  // The slot of one language and setting, made empty on first ask.
  EngineSlot& slotFor(const std::string& language, bool correction);
  // The lines of an opaque RGB page, each read in the language that suits it.
  std::expected<std::vector<TextObservation>, std::string> recognizeLines(const QImage& flat,
                                                                          const std::vector<std::string>& languages,
                                                                          bool correction);
  // The lines `language` reads in the page, or in the one line at `line`.
  std::expected<std::vector<LineReading>, std::string> readWith(const std::string& language, bool correction,
                                                                const QImage& flat, std::optional<QRect> line);

  std::string dataFolder_;
  mutable std::mutex slotsMutex_;  // a leaf: held only to find or add a slot
  std::map<std::string, std::unique_ptr<EngineSlot>> slots_;  // guarded by slotsMutex_; slots never go
  std::counting_semaphore<kConcurrentRecognitions> running_{kConcurrentRecognitions};
  std::atomic<int> active_{0};  // recognitions between their start and end
};

}  // namespace marvokel::daemon::backends
