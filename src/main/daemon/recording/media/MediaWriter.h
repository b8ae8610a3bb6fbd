#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "daemon/recording/media/AudioChunk.h"
#include "daemon/recording/media/MediaTime.h"
#include "daemon/recording/media/PixelBuffer.h"

namespace marvokel::daemon::media {

// A media file being written: a movie or an audio file with one input.
// Every method may be called from any thread. Changes of readiness (of the
// inputs) and of status are reported to observers, from any thread and
// without locks held, so an observer may call back into the writer.
//
// Life: startWriting (status writing), startSession at the first timestamp,
// appends through the inputs, endSession, finishWriting (status completed or
// failed). cancelWriting stops at any point and deletes the file. Once the
// status has left `writing`, appends answer false.
class MediaWriter {
 public:
  enum class Status { unknown, writing, completed, failed, cancelled };
  virtual ~MediaWriter() = default;

  virtual Status status() const = 0;
  // The reason for `failed`.
  virtual std::optional<std::string> error() const = 0;
  virtual bool startWriting() = 0;
  // Timestamps before the session start are not written.
  virtual void startSession(MediaTime sourceTime) = 0;
  // The file ends at `sourceTime` (the last frame lasts until then).
  virtual void endSession(MediaTime sourceTime) = 0;
  // Completes the file; `completion` runs on a writer thread afterwards.
  virtual void finishWriting(std::function<void()> completion) = 0;
  virtual void cancelWriting() = 0;
  virtual std::uint64_t addObserver(std::function<void()> changed) = 0;
  virtual void removeObserver(std::uint64_t token) = 0;
};

// The video input of a movie writer with its pixel-buffer adaptor.
class VideoInput {
 public:
  virtual ~VideoInput() = default;
  virtual bool isReadyForMoreMediaData() const = 0;
  virtual bool append(const PixelBufferRef& frame, MediaTime pts) = 0;
  virtual void markAsFinished() = 0;
  // Buffers of the movie's size; null before the writer has started.
  virtual PixelBufferPool* pixelBufferPool() = 0;
  // The time of the oldest appended frame that has not reached the file yet
  // (an encoder keeps a few frames before it gives the first one back); none
  // when every appended frame has, or when the input cannot tell.
  virtual std::optional<MediaTime> unwrittenSince() const = 0;
};

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  virtual bool isReadyForMoreMediaData() const = 0;
  virtual bool append(const AudioChunk& chunk) = 0;
  virtual void markAsFinished() = 0;
};

struct MovieWriterSettings {
  std::string path;
  int width = 0;
  int height = 0;
  int frameRate = 60;
  std::int64_t bitRate = 0;
  // Shown left-right mirrored (a display matrix in the file).
  bool mirrored = false;
  // The layout most frames come in: what they need is set up before the first.
  PixelBuffer::Format frames = PixelBuffer::Format::bgra;
};

struct AudioWriterSettings {
  std::string path;
  int sampleRate = 48000;
  int channels = 2;
  std::int64_t bitRate = 320000;
};

struct MovieWriterHandle {
  std::shared_ptr<MediaWriter> writer;
  std::shared_ptr<VideoInput> video;
};

struct AudioWriterHandle {
  std::shared_ptr<MediaWriter> writer;
  std::shared_ptr<AudioInput> audio;
};

// Makes writers: QuickTime movies with H.264 video and M4A files with AAC audio.
// The file is created when the writer is made; an existing file at the path
// is an error (callers delete it first).
class WriterFactory {
 public:
  virtual ~WriterFactory() = default;
  virtual std::expected<MovieWriterHandle, std::string> movie(const MovieWriterSettings& settings) = 0;
  virtual std::expected<AudioWriterHandle, std::string> audio(const AudioWriterSettings& settings) = 0;
};

// The libav implementation.
std::shared_ptr<WriterFactory> libavWriterFactory();

}  // namespace marvokel::daemon::media
