#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "common/thread/SerialQueue.h"
#include "daemon/recording/media/MediaWriter.h"
#include "daemon/recording/media/WriterFailure.h"

namespace marvokel::daemon::media {

// Writes one frame at one time into the screen video's input as soon as the
// input takes data, and reports the outcome once. No time limit of its own.
//
// Threads: `append` from anywhere; every field is used on the finalizer's own
// queue, where `done` runs too. Writer reports only schedule a drain there.
class VideoFrameFinalizer : public std::enable_shared_from_this<VideoFrameFinalizer> {
 public:
  using Done = std::function<void(std::optional<RecorderFailure>)>;

  static std::shared_ptr<VideoFrameFinalizer> make(std::shared_ptr<MediaWriter> writer,
                                                   std::shared_ptr<VideoInput> input, PixelBufferRef frame,
                                                   MediaTime time);
  ~VideoFrameFinalizer();
  VideoFrameFinalizer(const VideoFrameFinalizer&) = delete;
  VideoFrameFinalizer& operator=(const VideoFrameFinalizer&) = delete;

  // `done` gets nothing when the frame was written, else the failure.
  void append(Done done);

 private:
  VideoFrameFinalizer(std::shared_ptr<MediaWriter> writer, std::shared_ptr<VideoInput> input, PixelBufferRef frame,
                      MediaTime time);
  void observe();
  void drain();
  void finish(std::optional<RecorderFailure> failure);
  void stopObserving();

  std::shared_ptr<MediaWriter> writer_;
  std::shared_ptr<VideoInput> input_;
  PixelBufferRef frame_;
  MediaTime time_;
  std::optional<std::uint64_t> observation_;  // queue
  Done continuation_;                         // queue
  bool closed_ = false;                       // queue
  thread::SerialQueue queue_{"video-finalizer"};
};

}  // namespace marvokel::daemon::media
