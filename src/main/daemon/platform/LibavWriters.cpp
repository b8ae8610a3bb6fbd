#include "daemon/platform/MediaSupport.h"

namespace marvokel::daemon::media {
namespace {

// The libav writers of the media module, opened when the first file is made.
class LibavWriterFactory final : public WriterFactory {
 public:
  std::expected<MovieWriterHandle, std::string> movie(const MovieWriterSettings& settings) override {
    auto support = backends::mediaSupport();
    if (!support) return std::unexpected(support.error());
    return (*support)->movieWriter(settings);
  }
  std::expected<AudioWriterHandle, std::string> audio(const AudioWriterSettings& settings) override {
    auto support = backends::mediaSupport();
    if (!support) return std::unexpected(support.error());
    return (*support)->audioWriter(settings);
  }
};

}  // namespace

std::shared_ptr<WriterFactory> libavWriterFactory() { return std::make_shared<LibavWriterFactory>(); }

}  // namespace marvokel::daemon::media
