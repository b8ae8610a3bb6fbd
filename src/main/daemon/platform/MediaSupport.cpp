#include "daemon/platform/MediaSupport.h"

#include <mutex>
#include <utility>

#include "common/os/Executable.h"
#include "common/os/SharedLibrary.h"

namespace marvokel::daemon::backends {
namespace {

constexpr char kModuleFile[] = "marvokel-media.so";

struct LoadedModule {
  // Held for the process's life: recognizers, writers and their threads run
  // the module's code until exit (the library is opened without unloading).
  std::optional<os::SharedLibrary> library;
  std::expected<const MediaSupport*, std::string> table = std::unexpected(std::string());
};

std::expected<const MediaSupport*, std::string> failure(const std::string& why) {
  return std::unexpected("media support could not be loaded: " + why);
}

LoadedModule load() {
  LoadedModule loaded;
  // Beside the running executable, so that the daemon and test programs in
  // the same folder find the module built with them.
  const std::optional<std::filesystem::path> executable = os::current_executable();
  if (!executable) {
    loaded.table = failure("the daemon's own folder is unknown");
    return loaded;
  }
  const std::string path = (executable->parent_path() / kModuleFile).string();
  auto library = os::SharedLibrary::open(path.c_str());
  if (!library) {
    loaded.table = failure(library.error());
    return loaded;
  }
  MediaSupportEntry* entry = nullptr;
  if (!library->bind(entry, kMediaSupportEntry)) {
    loaded.table = failure(path + " has no " + kMediaSupportEntry);
    return loaded;
  }
  const MediaSupport* table = entry();
  if (table == nullptr || table->version != MediaSupport::kVersion) {
    loaded.table = failure(path + " is of another build");
    return loaded;
  }
  loaded.library.emplace(std::move(*library));
  loaded.table = table;
  return loaded;
}

class LazyTextRecognizer final : public TextRecognizer {
 public:
  std::vector<std::string> supportedLanguages() override {
    auto recognizer = get();
    // Nothing supported: the recognition that follows reports why.
    return recognizer ? (*recognizer)->supportedLanguages() : std::vector<std::string>{};
  }
  std::expected<std::vector<TextObservation>, std::string> recognize(const QImage& image,
                                                                     const RecognitionConfig& config) override {
    auto recognizer = get();
    if (!recognizer) return std::unexpected(recognizer.error());
    return (*recognizer)->recognize(image, config);
  }

 private:
  std::expected<TextRecognizer*, std::string> get() {
    std::call_once(once_, [this] {
      auto support = mediaSupport();
      if (support) real_ = (*support)->textRecognizer();
      else error_ = support.error();
    });
    if (!real_) return std::unexpected(error_);
    return real_.get();
  }

  std::once_flag once_;
  std::shared_ptr<TextRecognizer> real_;  // set once under once_
  std::string error_;
};

class LazyBarcodeDetector final : public BarcodeDetector {
 public:
  std::expected<std::vector<BarcodeObservation>, std::string> detect(const QImage& image) override {
    std::call_once(once_, [this] {
      auto support = mediaSupport();
      if (support) real_ = (*support)->barcodeDetector();
      else error_ = support.error();
    });
    if (!real_) return std::unexpected(error_);
    return real_->detect(image);
  }

 private:
  std::once_flag once_;
  std::shared_ptr<BarcodeDetector> real_;  // set once under once_
  std::string error_;
};

}  // namespace

std::expected<const MediaSupport*, std::string> mediaSupport() {
  static const LoadedModule loaded = load();
  return loaded.table;
}

std::shared_ptr<TextRecognizer> lazyTextRecognizer() { return std::make_shared<LazyTextRecognizer>(); }
std::shared_ptr<BarcodeDetector> lazyBarcodeDetector() { return std::make_shared<LazyBarcodeDetector>(); }

}  // namespace marvokel::daemon::backends
