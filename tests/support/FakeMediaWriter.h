#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/thread/SerialQueue.h"
#include "daemon/recording/media/MediaWriter.h"
#include "daemon/recording/media/WriterFailure.h"

namespace marvokel::daemon::media {

// A writer that writes nothing: it records what it is asked to do, and tests
// switch its status and its inputs' readiness. Like the real writers, its
// inputs take media only while writing and after the session has started. Observers are told of every
// switch, as a real writer tells them. Finishing completes on a thread of the
// writer's own, unless `holdFinish` keeps it pending until `releaseFinish`.
class FakeWriter : public MediaWriter {
 public:
  FakeWriter();
  ~FakeWriter() override;

  Status status() const override;
  std::optional<std::string> error() const override;
  bool startWriting() override;
  void startSession(MediaTime sourceTime) override;
  void endSession(MediaTime sourceTime) override;
  void finishWriting(std::function<void()> completion) override;
  void cancelWriting() override;
  std::uint64_t addObserver(std::function<void()> changed) override;
  void removeObserver(std::uint64_t token) override;

  // Test controls.
  void fail(std::string error);                 // status failed with that error
  void setStatus(Status status);                // any status, no error
  void failStartWith(std::string error);        // the next startWriting fails
  void failFinishWith(std::string error);       // finishing ends in failed
  void holdFinish();                            // finishWriting waits for releaseFinish
  void releaseFinish();
  void notifyObservers();

  // What happened.
  std::optional<MediaTime> sessionStart() const;
  std::optional<MediaTime> sessionEnd() const;
  int finishCalls() const;
  int cancelCalls() const;
  std::size_t observerCount() const;
  // Waits (with a deadline) until `done` holds; the predicate runs under the writer's lock.
  bool waitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds deadline = std::chrono::milliseconds(5000)) const;

  // For the fake inputs: appends go through the writer's lock and wake waiters.
  std::mutex& mutex() const { return mutex_; }
  void changed() const { wake_.notify_all(); }

 private:
  void completeFinish(std::function<void()> completion);

  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  Status status_ = Status::unknown;                    // guarded by mutex_
  std::optional<std::string> error_;                   // guarded by mutex_
  std::optional<std::string> startError_;              // guarded by mutex_
  std::optional<std::string> finishError_;             // guarded by mutex_
  std::optional<MediaTime> sessionStart_;              // guarded by mutex_
  std::optional<MediaTime> sessionEnd_;                // guarded by mutex_
  bool holdFinish_ = false;                            // guarded by mutex_
  std::vector<std::function<void()>> heldFinishes_;    // guarded by mutex_
  int finishCalls_ = 0;                                // guarded by mutex_
  int cancelCalls_ = 0;                                // guarded by mutex_
  std::uint64_t nextToken_ = 1;                        // guarded by mutex_
  std::map<std::uint64_t, std::function<void()>> observers_;  // guarded by mutex_
  thread::SerialQueue completions_{"fake-writer"};
};

class FakeVideoInput : public VideoInput {
 public:
  struct Append {
    PixelBufferRef frame;
    MediaTime pts;
  };
  FakeVideoInput(std::shared_ptr<FakeWriter> writer, int width, int height);

  bool isReadyForMoreMediaData() const override;
  bool append(const PixelBufferRef& frame, MediaTime pts) override;
  void markAsFinished() override;
  // Like the real writer's: none before writing has started.
  PixelBufferPool* pixelBufferPool() override;
  std::optional<MediaTime> unwrittenSince() const override;

  void setReady(bool ready);           // tells the writer's observers
  // Says from now on that the file lacks the frames since `time` (none: it
  // holds every frame), as an encoder that keeps frames back would.
  void setUnwrittenSince(std::optional<MediaTime> time);
  void failAppends(bool fail);         // appends answer false (nothing recorded)
  std::vector<Append> appends() const;
  bool markedAsFinished() const;

 private:
  std::shared_ptr<FakeWriter> writer_;
  PixelBufferPool pool_;
  bool ready_ = true;                  // guarded by writer_->mutex()
  bool failAppends_ = false;           // guarded by writer_->mutex()
  bool finished_ = false;              // guarded by writer_->mutex()
  std::optional<MediaTime> unwrittenSince_;  // guarded by writer_->mutex()
  std::vector<Append> appends_;        // guarded by writer_->mutex()
};

class FakeAudioInput : public AudioInput {
 public:
  explicit FakeAudioInput(std::shared_ptr<FakeWriter> writer);

  bool isReadyForMoreMediaData() const override;
  bool append(const AudioChunk& chunk) override;
  void markAsFinished() override;

  void setReady(bool ready);
  void failAppends(bool fail);
  // Becomes not ready by itself once it holds this many appends.
  void setReadyLimit(std::optional<std::size_t> appends);
  std::vector<AudioChunk> appends() const;
  bool markedAsFinished() const;

 private:
  std::shared_ptr<FakeWriter> writer_;
  bool ready_ = true;
  bool failAppends_ = false;
  bool finished_ = false;
  std::optional<std::size_t> readyLimit_;
  std::vector<AudioChunk> appends_;
};

// Hands out fake writers and keeps them (and the settings asked for) for the test.
class FakeWriterFactory : public WriterFactory {
 public:
  struct Movie {
    MovieWriterSettings settings;
    std::shared_ptr<FakeWriter> writer;
    std::shared_ptr<FakeVideoInput> video;
  };
  struct Audio {
    AudioWriterSettings settings;
    std::shared_ptr<FakeWriter> writer;
    std::shared_ptr<FakeAudioInput> audio;
  };

  std::expected<MovieWriterHandle, std::string> movie(const MovieWriterSettings& settings) override;
  std::expected<AudioWriterHandle, std::string> audio(const AudioWriterSettings& settings) override;

  // The next writer made for this path fails to be created with `error`.
  void failCreation(std::string path, std::string error);
  std::vector<Movie> movies() const;
  std::vector<Audio> audios() const;
  std::optional<Audio> audioFor(const std::string& path) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> creationErrors_;
  std::vector<Movie> movies_;
  std::vector<Audio> audios_;
};

// Failures as the recording queues pass them on: a fault of the capture, and
// one a writer reported.
inline RecorderFailure captureFailure(const char* message) { return RecorderError::capture(message); }
inline RecorderFailure writerFailure(const char* message) {
  return PlatformFailure{std::string(mediaWriterErrorDomain), 0, message};
}

}  // namespace marvokel::daemon::media
