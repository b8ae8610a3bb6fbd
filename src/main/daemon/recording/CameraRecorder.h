#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/recording/CameraMetadataFile.h"
#include "daemon/recording/PausableRecorder.h"
#include "daemon/recording/RecordingRecords.h"
#include "daemon/recording/media/MediaTime.h"

namespace marvokel::daemon {

namespace media {
class WriterFactory;
}
class CameraSystem;

// What a finished camera recording left behind; both absent when no camera
// video was produced.
struct CameraRecordingFiles {
  std::optional<std::string> videoPath;
  std::optional<std::string> metadataPath;
};

// Records one camera into camera.mov beside a screen or iOS-device recording,
// on that recording's timeline, and writes camera.json when it stops. One
// instance lives as long as its owner and is reused for every recording.
//
// Threads: configure, start, stop, abort and setVisibleRanges come from the
// owner's thread; stop and abort wait on the recorder's queues and must not be
// called from them. pause, resume, suspend, unsuspend and the synchronisation
// calls may come from any thread except the recorder's own queues. Camera
// frames arrive on the capture queue and are timed on the sync queue, then
// appended on the writer queue (always in that order: capture -> sync -> writer).
class CameraRecorder final : public PausableRecorder {
 public:
  // The system's cameras and the libav writers.
  CameraRecorder();
  CameraRecorder(std::shared_ptr<CameraSystem> cameras, std::shared_ptr<media::WriterFactory> writers);
  ~CameraRecorder() override;
  CameraRecorder(const CameraRecorder&) = delete;
  CameraRecorder& operator=(const CameraRecorder&) = delete;

  // Stores the camera wanted and the movie path; camera.json goes in the same folder.
  void configure(std::optional<std::string> deviceId, std::optional<std::string> deviceName, int frameRate,
                 std::string outputPath);
  // Opens the camera and the movie writer; does nothing while recording.
  // None on success. Fails with a configuration error (no path, no camera,
  // session refusal), a capture error (writer did not start) or the platform's
  // failure (old file not removable, camera not openable, writer not made).
  std::optional<RecorderFailure> start(bool paused = false);

  void pause() override;
  void resume() override;
  void suspend();
  void unsuspend();

  // Video-start mode: the movie begins at the first camera frame after this call.
  void syncWithVideoStart();
  // Screen mode: camera frames are placed at (time on `clock`) - origin - pause.
  // False when no camera session runs or it has no clock. `clock` must stay
  // alive until the next stop or abort.
  bool syncWithScreenStart(media::MediaTime origin, const media::Clock& clock, media::MediaTime pause);
  // While paused: adopts the screen's new pause total and resumes.
  void resumeWithScreenPause(media::MediaTime pauseTotal);

  void setVisibleRanges(std::vector<CameraVisibleRange> ranges);

  // None when not recording. Blocks until the movie is finished.
  std::optional<CameraRecordingFiles> stop();
  // Abandons the recording and deletes its files; harmless when idle.
  void abort();

  bool isRecording() const override;
  bool isPaused() const override;
  bool isSuspended() const;

  // The camera actually used after a start; the requested one before.
  std::optional<std::string> deviceId() const;
  std::optional<std::string> deviceName() const;
  int recordingWidth() const;
  int recordingHeight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace marvokel::daemon
