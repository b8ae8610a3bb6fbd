#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "common/thread/SerialQueue.h"
#include "daemon/recording/media/AudioChunk.h"
#include "daemon/recording/media/MediaWriter.h"
#include "daemon/recording/media/WriterFailure.h"

namespace marvokel::daemon::media {

// Sits between audio producers and one audio writer input: producers get an
// immediate yes or no, the queue appends in arrival order whenever the input
// takes data. Waiting chunks are bounded by a byte budget; silence spans cost
// nothing and are cut from a template only when written. Every write problem
// becomes one failure, reported once through `onFailure` and to `finish`.
//
// Threads: every field lives on the queue's own serial queue. Producers call
// `enqueue`, `enqueueSilence` and `reportFailure` from their own queues (never
// from this one); they wait only for the acceptance step. Writer reports,
// `onWrite`, `onFailure` and `finish`'s callback run on the queue.
class AudioBufferQueue : public std::enable_shared_from_this<AudioBufferQueue> {
 public:
  static constexpr std::int64_t kDefaultMaximumQueuedBytes = 64 * 1024 * 1024;
  // Appends per drain pass before the queue lets other work in.
  static constexpr int kAppendsPerPass = 64;
  // Written items are compacted away once this many have gathered.
  static constexpr std::size_t kCompactionThreshold = 1024;

  using Prefix = std::function<std::optional<AudioChunk>(const AudioChunk& chunk, MediaTime duration)>;
  using Adjust = std::function<std::optional<AudioChunk>(const AudioChunk& chunk, MediaTime start)>;
  using OnWrite = std::function<void(const AudioChunk&)>;
  using OnFailure = std::function<void(const RecorderFailure&)>;
  using Finished = std::function<void(std::optional<RecorderFailure>)>;

  static std::shared_ptr<AudioBufferQueue> make(std::shared_ptr<MediaWriter> writer, std::shared_ptr<AudioInput> input,
                                                std::int64_t maximumQueuedBytes, Prefix prefix, Adjust adjust,
                                                OnWrite onWrite, OnFailure onFailure);
  ~AudioBufferQueue();
  AudioBufferQueue(const AudioBufferQueue&) = delete;
  AudioBufferQueue& operator=(const AudioBufferQueue&) = delete;

  // A chunk already timed on the file's timeline.
  bool enqueue(const AudioChunk& chunk);
  // Silence from `from` until `until`, cut from `templateChunk` (muted, in the file's format).
  bool enqueueSilence(const AudioChunk& templateChunk, MediaTime from, MediaTime until);
  // A producer's own error takes the road of the write errors.
  void reportFailure(RecorderFailure failure);
  // Writes everything accepted, marks the input finished, then calls `done`
  // with nothing; or with the failure.
  void finish(Finished done);
  // Closes and drops everything; a waiting `finish` gets "Audio writer was cancelled".
  void cancel();

 private:
  struct Silence {
    AudioChunk templateChunk;
    MediaTime from;
    MediaTime until;
  };
  using Work = std::variant<AudioChunk, Silence>;

  AudioBufferQueue(std::shared_ptr<MediaWriter> writer, std::shared_ptr<AudioInput> input,
                   std::int64_t maximumQueuedBytes, Prefix prefix, Adjust adjust, OnWrite onWrite,
                   OnFailure onFailure);
  void observe();
  bool accept(Work item);
  void scheduleDrain();
  void drain();
  // Appends one chunk; false when the queue failed.
  bool write(const AudioChunk& chunk);
  void fail(RecorderFailure failure);
  void stopObserving();

  std::shared_ptr<MediaWriter> writer_;
  std::shared_ptr<AudioInput> input_;
  Prefix prefix_;
  Adjust adjust_;
  OnWrite onWrite_;
  OnFailure onFailure_;
  const std::int64_t maximumQueuedBytes_;
  // On the queue:
  std::vector<Work> work_;
  std::size_t head_ = 0;
  std::int64_t queuedBytes_ = 0;
  std::optional<RecorderFailure> failure_;
  Finished finishing_;
  bool closed_ = false;
  std::optional<std::uint64_t> observation_;
  thread::SerialQueue queue_{"audio-buffers"};
};

}  // namespace marvokel::daemon::media
