#include "daemon/platform/LibavAudioWriter.h"
#include "daemon/platform/LibavMovieWriter.h"

namespace marvokel::daemon::media {
namespace {

class LibavWriterFactory final : public WriterFactory {
 public:
  std::expected<MovieWriterHandle, std::string> movie(const MovieWriterSettings& settings) override {
    return libav::makeMovieWriter(settings);
  }
  std::expected<AudioWriterHandle, std::string> audio(const AudioWriterSettings& settings) override {
    return libav::makeAudioWriter(settings);
  }
};

}  // namespace

std::shared_ptr<WriterFactory> libavWriterFactory() { return std::make_shared<LibavWriterFactory>(); }

}  // namespace marvokel::daemon::media
