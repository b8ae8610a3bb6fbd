#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/thread/SerialQueue.h"
#include "daemon/platform/LibavSupport.h"
#include "daemon/recording/media/MediaWriter.h"

namespace marvokel::daemon::libav {

// The encoder and stream of a writer's one track; used only on the writer thread.
class Track {
 public:
  virtual ~Track() = default;
  // Drains the encoder and writes what is left. `end` is the session end,
  // measured from the session start, when one was given.
  virtual std::optional<std::string> finish(std::optional<media::MediaTime> end) = 0;
};

// A media file written on a thread of its own. Inputs hand it jobs for the
// track; at most `queueLimit` jobs wait at a time, which is the input's
// readiness. Status and readiness changes are reported to the observers.
//
// Threads: the public methods are called from anywhere; jobs, the header, the
// trailer and the file's removal run on the writer thread. `mutex_` guards
// the fields marked so and is never held while calling out (jobs, observers).
class Writer final : public media::MediaWriter, public std::enable_shared_from_this<Writer> {
 public:
  Writer(std::string threadName, std::unique_ptr<OutputFile> file, std::unique_ptr<Track> track,
         std::size_t queueLimit);
  ~Writer() override;

  Status status() const override;
  std::optional<std::string> error() const override;
  bool startWriting() override;
  void startSession(media::MediaTime sourceTime) override;
  void endSession(media::MediaTime sourceTime) override;
  void finishWriting(std::function<void()> completion) override;
  void cancelWriting() override;
  std::uint64_t addObserver(std::function<void()> changed) override;
  void removeObserver(std::uint64_t token) override;

  // For the inputs.
  bool inputReady() const;
  // The session start, once writing with a session and the input not finished.
  std::optional<media::MediaTime> acceptingSince() const;
  // Queues a job for the track: refused unless writing, in a session, with the
  // input not finished and room in the queue. A job's error fails the writer.
  // `acceptedNowBusy`: the caller tells the observers (`notify`) once it holds
  // no lock of its own.
  enum class Submitted { refused, accepted, acceptedNowBusy };
  Submitted submit(std::function<std::optional<std::string>()> job);
  void notify();
  void finishInput();
  Track& track() { return *track_; }

 private:
  void run(const std::function<std::optional<std::string>()>& job);
  void fail(std::string message);

  const std::size_t queueLimit_;
  std::unique_ptr<OutputFile> file_;   // writer thread
  std::unique_ptr<Track> track_;       // writer thread
  std::optional<media::MediaTime> end_;  // writer thread

  mutable std::mutex mutex_;
  Status status_ = Status::unknown;                   // guarded by mutex_
  std::optional<std::string> error_;                  // guarded by mutex_
  std::optional<media::MediaTime> sessionStart_;      // guarded by mutex_
  bool inputFinished_ = false;                        // guarded by mutex_
  std::size_t pending_ = 0;                           // guarded by mutex_
  std::uint64_t nextToken_ = 1;                       // guarded by mutex_
  std::map<std::uint64_t, std::function<void()>> observers_;  // guarded by mutex_

  thread::SerialQueue queue_;  // last: drained before the rest goes
};

}  // namespace marvokel::daemon::libav
