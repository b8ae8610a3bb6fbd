#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/thread/SerialQueue.h"
#include "daemon/recording/RectD.h"
#include "daemon/recording/media/AudioChunk.h"
#include "daemon/recording/media/MediaTime.h"
#include "daemon/recording/media/PixelBuffer.h"

namespace marvokel::daemon {

// What a screen stream captures: one window (`windowId`), or the display
// `displayId` without the windows `excludedWindowIds` names.
struct StreamFilter {
  std::optional<std::uint32_t> windowId;
  std::uint32_t displayId = 0;
  std::vector<std::uint32_t> excludedWindowIds;
  friend bool operator==(const StreamFilter&, const StreamFilter&) = default;
};

// How a screen stream delivers: frames of exactly width x height pixels in
// `pixelFormat`, at most one per `minimumFrameInterval`.
struct StreamConfiguration {
  int width = 1920;
  int height = 1080;
  // 4:2:0 frames are of even sizes: odd ones are rounded down.
  media::PixelBuffer::Format pixelFormat = media::PixelBuffer::Format::bgra;
  media::MediaTime minimumFrameInterval = media::MediaTime::make(1, 60);
  bool showsCursor = false;
  int queueDepth = 8;                 // frame buffers in flight
  std::optional<RectD> sourceRect;    // display targets: the part of the display, relative to its top-left
  bool scalesToFit = true;            // keep the aspect ratio inside width x height (else stretch)
  bool capturesAudio = false;         // system audio
  int sampleRate = 48000;
  int channelCount = 2;
};

// What the stream says about one frame.
struct FrameInfo {
  enum class Status { complete, idle, blank, suspended, started, stopped };
  Status status = Status::complete;
  RectD contentRect;       // where the content lies in the frame, in points (pixels / scaleFactor)
  double scaleFactor = 1;  // pixels per point
};

struct ScreenSample {
  media::PixelBufferRef image;  // none for a sample without a picture
  media::MediaTime pts;         // on the stream's synchronizationClock
  FrameInfo info;
};

struct StreamError {
  enum class Kind {
    targetGone,  // the recorded window no longer exists
    failed,
  };
  Kind kind = Kind::failed;
  std::string message;
  friend bool operator==(const StreamError&, const StreamError&) = default;
};

// The receiver of one stream's output: the recorder implements this.
class ScreenStreamOutput {
 public:
  virtual ~ScreenStreamOutput() = default;
  // Both on the handler queue given to the stream, in capture order.
  virtual void streamDidOutputScreen(const ScreenSample&) = 0;
  virtual void streamDidOutputAudio(const media::AudioChunk&) = 0;  // system audio
  // The stream stopped on its own (never after a stopCapture it asked for).
  // On a thread of the stream's, at most once per start; asking it to stop
  // from inside is fine.
  virtual void streamDidStop(const StreamError&) = 0;
};

// A running capture of a display, an area or a window, with system audio.
// Completion handlers run on a thread of the stream's, never inside the call
// that was given them; an error of none means success. Dropping the stream
// stops it; no output is queued after the destructor returns.
class ScreenStream {
 public:
  virtual ~ScreenStream() = default;
  // Starts frames (and audio when configured). A target that cannot be
  // captured fails here.
  virtual void startCapture(std::function<void(std::optional<StreamError>)> done) = 0;
  // After `done` no further sample is queued; samples already on the handler
  // queue still run.
  virtual void stopCapture(std::function<void(std::optional<StreamError>)> done) = 0;
  // Swaps what is captured between two frames; `done` once frames follow the new filter.
  virtual void updateContentFilter(StreamFilter, std::function<void(std::optional<StreamError>)> done) = 0;
  // Turns the delivery of system audio on or off while the stream runs.
  virtual void setAudioEnabled(bool) = 0;
  // The clock the sample stamps are read on.
  virtual const media::Clock* synchronizationClock() const = 0;
};

class ScreenStreamFactory {
 public:
  virtual ~ScreenStreamFactory() = default;
  virtual std::unique_ptr<ScreenStream> make(StreamFilter, StreamConfiguration, ScreenStreamOutput&,
                                             thread::SerialQueue& handlerQueue) = 0;
};

// Streams of the X11 desktop (and system audio from the sound server's monitor source).
std::shared_ptr<ScreenStreamFactory> x11ScreenStreamFactory();

}  // namespace marvokel::daemon
