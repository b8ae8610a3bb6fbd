#pragma once

#include <memory>

#include "app/video/preview_audio/AudioOutput.h"

namespace marvokel::video_editor::test_support {

// A sound device that plays nothing: its sinks feed a mixer the test reads.
class FakeOutput final : public preview_audio::AudioOutput {
 public:
  std::shared_ptr<preview_audio::AudioSink> create_sink() override {
    return std::make_shared<preview_audio::AudioSink>(mixer);
  }
  std::shared_ptr<preview_audio::SinkMixer> mixer = std::make_shared<preview_audio::SinkMixer>();
};

}  // namespace marvokel::video_editor::test_support
