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

#include "daemon/TextRecognizer.h"

namespace marvokel::daemon::backends {

// The Tesseract language of a language tag ("zh-Hans" -> "chi_sim"); nothing
// for a tag without one. Pure.
std::optional<std::string_view> tesseractLanguageFor(std::string_view tag);

// Text recognition with Tesseract's LSTM engine. One engine per language set
// and correction setting, made at first use and reused by every request; an
// engine reads one image at a time, and at most kConcurrentRecognitions run
// at once. When the last recognition of a burst ends, the memory the
// recognitions freed goes back to the system.
// Tesseract gives one reading per line, so every observation has one candidate.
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

  // How many engines were made so far (one per language set and setting).
  std::size_t enginesMade() const;

 private:
  struct EngineSlot;
  // The slot of one language set and setting, made empty on first ask.
  EngineSlot& slotFor(const std::string& languages, bool correction);
  // One recognition; the caller holds the slot's `use` lock.
  std::expected<std::vector<TextObservation>, std::string> recognizeWith(EngineSlot& slot, const QImage& image,
                                                                         const std::string& languages,
                                                                         bool correction);

  std::string dataFolder_;
  mutable std::mutex slotsMutex_;  // a leaf: held only to find or add a slot
  std::map<std::string, std::unique_ptr<EngineSlot>> slots_;  // guarded by slotsMutex_; slots never go
  std::counting_semaphore<kConcurrentRecognitions> running_{kConcurrentRecognitions};
  std::atomic<int> active_{0};  // recognitions between their start and end
};

}  // namespace marvokel::daemon::backends
