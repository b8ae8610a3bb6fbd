#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QTimer>

#include "common/thread/SerialQueue.h"
#include "daemon/capture/CaptureSource.h"
#include "daemon/capture/CaptureWindowRegistryLink.h"
#include "daemon/core/BackgroundTasks.h"
#include "daemon/core/Module.h"
#include "daemon/recording/RecordingCaptureWindowRegistry.h"
#include "daemon/scroll/ScrollCaptureControls.h"
#include "daemon/scroll/ScrollCaptureDesktop.h"
#include "daemon/scroll/ScrollPreviewSession.h"
#include "daemon/scroll/ScrollSpeed.h"
#include "daemon/scroll/ScrollStitch.h"

namespace marvokel::daemon {

struct CapturedFrame {
  QImage image;
  std::optional<std::int64_t> hash;
};

enum class FrameCaptureResult { captured, duplicate, failed };

// One finish: the session's frames, handed to a worker. `cancellationRequested`
// and `completed` are guarded by `mutex`; `frames` belongs to the worker.
struct ScrollFinishJob {
  std::mutex mutex;
  bool cancellationRequested = false;
  bool completed = false;
  std::vector<QImage> frames;

  void requestCancellation() {
    std::lock_guard lock(mutex);
    cancellationRequested = true;
  }
  bool isCancellationRequested() {
    std::lock_guard lock(mutex);
    return cancellationRequested;
  }
};

// The pace of auto-scroll and the cursor watch; tests shorten it.
struct ScrollCaptureTiming {
  ScrollStepIntervals stepIntervals;
  std::chrono::milliseconds settleDelay{150};
  // After the settle delay a scrolled frame is grabbed again this much later
  // until two grabs agree: X11 draws a scroll as a copy followed by the rows
  // it uncovered, and a busy application may still be taking wheel clicks.
  std::chrono::milliseconds stillInterval{60};
  std::chrono::milliseconds cursorInterval{100};
};

// What the module works with: the screen, the daemon's window registries,
// synthetic input and the hot keys.
struct ScrollCaptureServices {
  std::shared_ptr<CaptureSource> source;
  ScreenshotWindowRegistry* screenshots = nullptr;
  RecordingCaptureWindowRegistry* windows = nullptr;
  std::shared_ptr<ScrollInput> input;
  std::shared_ptr<ScrollHotKeys> hotKeys;
  ScrollCaptureTiming timing;

  // The desktop's own.
  static ScrollCaptureServices system();
};

// "scroll-capture": one session at a time over a rectangle of the screen.
// Auto-scroll scrolls the content under it and takes a frame after every
// scroll; frames are aligned and previewed in the background and stitched
// into one tall PNG by "finish".
//
// States (see `state()`): Idle; Capturing (optionally auto-scrolling);
// DoneRequested (Done pressed, waiting for "finish"); Finishing (a job runs).
// Every entry point, timer and callback runs on the main thread; the finish
// job, frame comparison and the preview session's queues work elsewhere and
// come back through queued calls.
class ScrollCaptureModule final : public ContractModule<protocol::DaemonContract::ScrollCapture> {
 public:
  enum class State { idle, capturing, doneRequested, finishing };

  static constexpr int kMaxDuplicateFrames = 3;
  // Grabs after the first that a scrolled frame may take to stand still.
  static constexpr int kMaxSettleGrabs = 5;
  static constexpr double kPreviewWidthPoints = 240.0;
  static constexpr std::int64_t kDefaultMaxHeight = 20000;

  ScrollCaptureModule(LineWriter& out, ScrollCaptureServices services);
  explicit ScrollCaptureModule(LineWriter& out);
  ~ScrollCaptureModule() override;

  State state() const;
  bool isAutoScrolling() const { return isAutoScrolling_; }
  ScrollSpeed autoScrollSpeed() const { return autoScrollSpeed_; }
  std::int64_t maxHeight() const { return maxHeight_; }
  std::uint32_t displayId() const { return displayId_; }
  const QRectF& captureArea() const { return captureArea_; }  // global top-left points
  std::size_t capturedFrameCount() const { return capturedFrames_.size(); }
  const ScrollCaptureControls& controls() const { return controls_; }

  // Session actions of the native controls and hot keys.
  void toggleAutoScrollFromUI();
  void doneFromUI();
  void cancelFromUI();

  // The stitched height in points the frames so far make.
  int calculateEstimatedHeight() const;
  // Measures the rows the last frame's clicks scrolled; plans the next frame's clicks.
  void learnWheelStep();

 private:
  void handleMethod(Method method, const std::optional<protocol::Params>& params,
                    const std::string& requestId) override;
  void handleStart(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleStartAutoScroll(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleFinish(const std::optional<protocol::Params>& params, const std::string& requestId);
  void handleCancel(const std::string& requestId);

  void emitAutoScrollChanged(bool scrolling);
  void emitScrollEnded(const char* reason, std::optional<int> estimatedHeight = std::nullopt);
  void emitFrameCaptured(const ScrollPreviewSession::Snapshot& snapshot);
  void emitCancelledOnce();
  void cleanup();
  void requestDone();
  // Cancels the running finish job; false when it had already completed.
  bool cancelFinishing();
  // A cancel after Done: the later "finish" ends as cancelled.
  void cancelBeforeFinishStarts();

  // Displays: the screen of an id, or at a top-left origin.
  std::optional<CaptureDisplay> screenForDisplayId(std::uint32_t id) const;
  std::optional<CaptureDisplay> screenForTopLeftOrigin(QPoint origin) const;

  // Auto-scroll.
  bool startAutoScroll();
  void stopAutoScroll();
  void scheduleAutoScrollStep();
  void performAutoScrollStep();
  void captureAfterScroll(std::uint64_t generation);
  bool continueAfterCapture(FrameCaptureResult result);

  // Cursor watch.
  void startCursorMonitor();
  void stopCursorMonitor();
  void checkCursorPosition();
  void setCursorOutside(bool outside);

  // Frames.
  bool isCurrentCapture(std::uint64_t generation) const;
  void captureCurrentFrame(bool countsDuplicate, std::function<void(FrameCaptureResult)> completion);
  // Grabs again after `stillInterval` until two grabs agree (at most
  // `grabsLeft` more), then completes with the last one.
  void settleFrame(QImage frame, std::uint64_t generation, int grabsLeft,
                   std::function<void(FrameCaptureResult)> completion);
  // One grab of the capture area on a worker; `onMain` gets it on the main
  // thread while `generation` is still the current capture.
  void grabFrame(std::uint64_t generation, std::function<void(std::optional<QImage>)> onMain);
  void completeExcludedCapture(std::optional<QImage> image, std::uint64_t generation, bool countsDuplicate,
                               std::function<void(FrameCaptureResult)> completion);
  std::optional<int> appendCapturedFrame(QImage image, std::int64_t hash, bool isDuplicate, bool countsDuplicate);
  void stopForCaptureError();

  // Preview.
  void updatePreviewImage();

  // Finish.
  void runFinishJob(std::shared_ptr<ScrollFinishJob> job, std::shared_ptr<ScrollPreviewSession> session,
                    double captureAreaHeight, int scrollStepPoints, std::string outputPath, std::string requestId,
                    int frameCount);
  void completeFinish(const std::shared_ptr<ScrollFinishJob>& job, bool cancelled,
                      const std::optional<ScrollStitchResult>& result, const std::string& requestId,
                      const std::string& outputPath, int frameCount);

  // Queues `work` for a later turn of the main loop, dropped with the module.
  void post(std::function<void()> work, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // Hands `work` from any thread to the main thread, dropped with the module.
  std::function<void(std::function<void()>)> mainThreadPoster();

  ScrollCaptureServices services_;

  QRectF captureArea_;  // top-left points: X11 needs no flip
  std::uint32_t displayId_ = 0;
  std::optional<CaptureDisplay> targetScreen_;
  std::vector<CapturedFrame> capturedFrames_;
  bool isCapturing_ = false;
  std::shared_ptr<ScrollFinishJob> finishingJob_;
  std::vector<std::string> finishCancelRequestIds_;
  bool finishRequested_ = false;
  bool cancelBeforeFinish_ = false;
  bool cancelEventEmitted_ = false;
  std::shared_ptr<ScrollPreviewSession> previewSession_;
  int publishedPreviewFrameCount_ = 0;
  bool noOverlapReported_ = false;
  bool isAutoScrolling_ = false;
  std::uint64_t captureGeneration_ = 0;
  std::optional<std::set<std::uint32_t>> excludedWindowIDs_;
  bool isCursorOutside_ = false;
  ScrollSpeed autoScrollSpeed_ = ScrollSpeed::medium;
  std::int64_t maxHeight_ = kDefaultMaxHeight;
  int duplicateFrameCount_ = 0;
  // The frame count whose last frame the alignment dropped because the view
  // had not scrolled (0: none), and how many such frames came in a row.
  int unmovedFrameDropped_ = 0;
  int unmovedFrameRun_ = 0;
  // How far a wheel click really scrolls is up to the application: the first
  // frame of a session scrolls one click, later ones as many as about 70 % of
  // the frame takes at the rows per click the alignments measured.
  int wheelClicksPerFrame_ = 1;
  double rowsPerClick_ = 0;
  int clicksSinceFrame_ = 0;
  long long alignedRowsAtFrame_ = 0;
  int currentScrollStep_ = 0;
  int scrollStepPoints_ = 0;
  int scrollStepsPerFrame_ = 0;

  ScrollCaptureControls controls_;
  QObject queueContext_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QTimer autoScrollTimer_;
  QTimer cursorMonitorTimer_;
  // Dropped before the queue context, so no job outlives what it posts to.
  thread::SerialQueue frameComparisonQueue_{"scroll-compare"};
  BackgroundTasks tasks_;
};

}  // namespace marvokel::daemon
