#include "app/video/preview_audio/AudioOutput.h"

#include <algorithm>

namespace marvokel::preview_audio {

AudioSink::AudioSink(std::shared_ptr<SinkMixer> mixer) : mixer_(std::move(mixer)), state_(mixer_->add_sink()) {}

void AudioSink::append(PreviewSource source) {
  std::lock_guard lock(mixer_->mutex_);
  state_->queue.push_back(std::move(source));
}

void AudioSink::set_volume(float volume) {
  std::lock_guard lock(mixer_->mutex_);
  state_->volume = volume;
}

float AudioSink::volume() const {
  std::lock_guard lock(mixer_->mutex_);
  return state_->volume;
}

void AudioSink::pause() {
  std::lock_guard lock(mixer_->mutex_);
  state_->paused = true;
}

void AudioSink::resume() {
  std::lock_guard lock(mixer_->mutex_);
  state_->paused = false;
}

bool AudioSink::paused() const {
  std::lock_guard lock(mixer_->mutex_);
  return state_->paused;
}

bool AudioSink::seek(double t) {
  {
    std::lock_guard lock(mixer_->mutex_);
    if (state_->queue.empty()) return false;
    state_->queue.front().seek(t);
  }
  // The output thread only reads sources under the lock, so the seek is in
  // effect now; what the platform already buffered is dropped.
  mixer_->flushed();
  return true;
}

bool AudioSink::has_source() const {
  std::lock_guard lock(mixer_->mutex_);
  return !state_->queue.empty();
}

std::shared_ptr<AudioSink::State> SinkMixer::add_sink() {
  auto state = std::make_shared<AudioSink::State>();
  std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [](const auto& weak) { return weak.expired(); });
  sinks_.push_back(state);
  return state;
}

void SinkMixer::set_flush_hook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  flush_hook_ = std::move(hook);
}

void SinkMixer::flushed() {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = flush_hook_;
  }
  if (hook) hook();
}

void SinkMixer::render(float* out, std::size_t samples) {
  std::fill(out, out + samples, 0.0f);
  std::lock_guard lock(mutex_);
  for (const auto& weak : sinks_) {
    auto sink = weak.lock();
    if (!sink || sink->paused) continue;
    std::size_t i = 0;
    while (i < samples && !sink->queue.empty()) {
      PreviewSource& source = sink->queue.front();
      bool ended = false;
      for (; i < samples; ++i) {
        auto value = source.next_sample();
        if (!value) {
          ended = true;
          break;
        }
        out[i] += *value * sink->volume;
      }
      // A finished source is released, so has_source tells it has ended.
      if (ended || source.finished()) sink->queue.erase(sink->queue.begin());
    }
  }
}

namespace {

class MixerOutput final : public AudioOutput {
 public:
  MixerOutput(std::shared_ptr<SinkMixer> mixer, std::unique_ptr<PlaybackStream> stream)
      : mixer_(std::move(mixer)), stream_(std::move(stream)) {
    mixer_->set_flush_hook([stream = stream_.get()] { stream->flush(); });
  }
  ~MixerOutput() override {
    // No seek may reach the stream while it closes.
    mixer_->set_flush_hook(nullptr);
    stream_.reset();
  }

  std::shared_ptr<AudioSink> create_sink() override { return std::make_shared<AudioSink>(mixer_); }

 private:
  std::shared_ptr<SinkMixer> mixer_;
  std::unique_ptr<PlaybackStream> stream_;
};

}  // namespace

std::expected<std::unique_ptr<AudioOutput>, std::string> open_default_output() {
  auto mixer = std::make_shared<SinkMixer>();
  auto stream = open_default_stream([mixer](float* out, std::size_t samples) { mixer->render(out, samples); });
  if (!stream) return std::unexpected(stream.error());
  return std::make_unique<MixerOutput>(std::move(mixer), std::move(*stream));
}

}  // namespace marvokel::preview_audio
