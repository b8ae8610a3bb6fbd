#include "daemon/recording/media/MediaWriter.h"

namespace marvokel::daemon::media {
namespace {

class UnavailableWriterFactory final : public WriterFactory {
 public:
  std::expected<MovieWriterHandle, std::string> movie(const MovieWriterSettings&) override {
    return std::unexpected(std::string("Movie writing is not available in this build"));
  }
  std::expected<AudioWriterHandle, std::string> audio(const AudioWriterSettings&) override {
    return std::unexpected(std::string("Audio writing is not available in this build"));
  }
};

}  // namespace

std::shared_ptr<WriterFactory> libavWriterFactory() { return std::make_shared<UnavailableWriterFactory>(); }

}  // namespace marvokel::daemon::media
