#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/thread/SerialQueue.h"
#include "daemon/recording/ScreenStream.h"

namespace marvokel::test {

// A clock that only moves when told.
class FakeClock final : public daemon::media::Clock {
 public:
  daemon::media::MediaTime now() const override {
    return daemon::media::MediaTime::fromNanoseconds(nanoseconds_.load());
  }
  void set(std::int64_t nanoseconds) { nanoseconds_ = nanoseconds; }
  void advance(std::int64_t nanoseconds) { nanoseconds_ += nanoseconds; }

 private:
  std::atomic<std::int64_t> nanoseconds_{0};
};

class FakeScreenStream;

// The fake streams of one factory that are still alive.
struct FakeStreamRegistry {
  std::mutex mutex;  // guards alive
  std::vector<FakeScreenStream*> alive;
};

// A screen stream that a test drives frame by frame. It remembers what its
// user asked for; its answers to start, stop and filter updates are scripted
// (success unless an error is set), given on a thread of its own. Frames and
// audio go through the handler queue as a real stream's do; emitting works
// only while started.
class FakeScreenStream final : public daemon::ScreenStream {
 public:
  FakeScreenStream(daemon::StreamFilter filter, daemon::StreamConfiguration configuration,
                   daemon::ScreenStreamOutput& output, thread::SerialQueue& handlerQueue,
                   std::shared_ptr<FakeStreamRegistry> registry = nullptr);
  ~FakeScreenStream() override;

  // ScreenStream
  void startCapture(std::function<void(std::optional<daemon::StreamError>)> done) override;
  void stopCapture(std::function<void(std::optional<daemon::StreamError>)> done) override;
  void updateContentFilter(daemon::StreamFilter filter,
                           std::function<void(std::optional<daemon::StreamError>)> done) override;
  void setAudioEnabled(bool enabled) override;
  const daemon::media::Clock* synchronizationClock() const override { return hasClock_ ? &clock_ : nullptr; }

  // Scripting, before the call it answers.
  void failStartWith(std::optional<daemon::StreamError> error);
  void failStopWith(std::optional<daemon::StreamError> error);
  void failFilterUpdatesWith(std::optional<daemon::StreamError> error);
  // Holds the start's completion until `completeStart` (a stream that takes its time).
  void holdStart();
  void completeStart();
  void removeClock() { hasClock_ = false; }
  FakeClock& clock() { return clock_; }

  // Driving. False (and nothing queued) unless the capture runs.
  bool emitFrame(daemon::ScreenSample sample);
  // A frame of the configured size in one colour (0xAARRGGBB), stamped `pts`.
  bool emitFrame(daemon::media::MediaTime pts, std::uint32_t argb = 0xff202020,
                 daemon::FrameInfo::Status status = daemon::FrameInfo::Status::complete);
  bool emitAudio(const daemon::media::AudioChunk& chunk);
  // The stream stops on its own with `error`, as a closed window makes it.
  void failWhileRunning(daemon::StreamError error);
  // Waits until everything queued on the handler queue so far has run.
  void drainHandlerQueue();

  // What its user did.
  const daemon::StreamConfiguration& configuration() const { return configuration_; }
  daemon::StreamFilter filter() const;
  std::vector<daemon::StreamFilter> filterUpdates() const;
  bool running() const;
  bool audioEnabled() const;
  int startCalls() const;
  int stopCalls() const;

 private:
  void answer(std::function<void(std::optional<daemon::StreamError>)> done, std::optional<daemon::StreamError> error);

  const daemon::StreamConfiguration configuration_;
  daemon::ScreenStreamOutput& output_;
  thread::SerialQueue& handlerQueue_;
  std::shared_ptr<FakeStreamRegistry> registry_;
  FakeClock clock_;
  std::atomic<bool> hasClock_{true};

  mutable std::mutex mutex_;  // guards the fields below
  daemon::StreamFilter filter_;
  std::vector<daemon::StreamFilter> filterUpdates_;
  std::optional<daemon::StreamError> startError_, stopError_, updateError_;
  bool holdStart_ = false;
  std::function<void(std::optional<daemon::StreamError>)> heldStart_;
  bool running_ = false;
  bool audioEnabled_;
  int startCalls_ = 0;
  int stopCalls_ = 0;

  // Last member: completions run here and end before the rest goes.
  thread::SerialQueue answers_{"fake-stream"};
};

// Makes fake streams and keeps track of the ones still alive.
class FakeScreenStreamFactory final : public daemon::ScreenStreamFactory {
 public:
  std::unique_ptr<daemon::ScreenStream> make(daemon::StreamFilter filter, daemon::StreamConfiguration configuration,
                                             daemon::ScreenStreamOutput& output,
                                             thread::SerialQueue& handlerQueue) override;
  // Scripts every stream made from now on, before its user sees it.
  void onMake(std::function<void(FakeScreenStream&)> script);
  // The newest stream still alive; null when none is.
  FakeScreenStream* latest() const;
  int made() const;

 private:
  std::shared_ptr<FakeStreamRegistry> registry_ = std::make_shared<FakeStreamRegistry>();
  std::function<void(FakeScreenStream&)> script_;
  std::atomic<int> made_{0};
};

}  // namespace marvokel::test
