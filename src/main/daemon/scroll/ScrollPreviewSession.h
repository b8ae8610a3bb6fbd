#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "common/thread/SerialQueue.h"
#include "daemon/scroll/Cancellation.h"
#include "daemon/scroll/ScrollFrameAlignment.h"
#include "daemon/scroll/ScrollFrameComposer.h"

namespace marvokel::daemon {

// The alignments a preview session hands to the finish.
struct ScrollAlignmentSnapshot {
  std::vector<scroll::ScrollFrameAlignment> alignments;
  int acceptedFrameCount = 0;
  bool stoppedForNoOverlap = false;
};

// One scroll-capture session's live preview: aligns each new frame with the
// one before it in the background, composes a small image of everything
// aligned so far, encodes it as PNG text and hands it to the main thread.
// Its alignments are the final image's too, so the finish takes them over.
//
// Threads: two serial queues of its own, "scroll-alignment" (one frame at a
// time, in arrival order) and "scroll-preview" (composition and encoding);
// callbacks meant for the main thread are queued onto the Qt loop. Every
// property below `mutex_` is guarded by it; the lock is never held while
// aligning, composing, encoding or calling out.
class ScrollPreviewSession : public std::enable_shared_from_this<ScrollPreviewSession> {
 public:
  struct Snapshot {
    int width = 0;  // full-resolution pixel size of the composition
    int height = 0;
    std::string encodedImage;
    int frameCount = 0;
    int estimatedHeight = 0;  // points
  };

  using Align = std::function<std::optional<scroll::ScrollFrameAlignment>(const QImage& previous, const QImage& frame,
                                                                          int expectedOverlap,
                                                                          const scroll::IsCancelled&)>;
  using Compose = std::function<std::optional<scroll::ScrollComposition>(
      std::vector<QImage>& frames, std::span<const scroll::ScrollFrameAlignment>, const scroll::IsCancelled&)>;
  using Encode = std::function<std::optional<std::string>(const QImage&)>;
  // True when the frame shows the previous one's content unscrolled (apart
  // from a caret or a scrollbar): the end of the content, not a failure.
  using Unmoved = std::function<bool(const QImage& previous, const QImage& frame, const scroll::IsCancelled&)>;
  // Main thread.
  using AlignmentFailure = std::function<void(int alignedFrames)>;
  using FrameUnmoved = std::function<void(int frameCount)>;
  using Completion = std::function<void(const Snapshot&)>;

  struct FrameWork {
    std::optional<QImage> previous;
    QImage frame;
    int expectedOverlap = 0;
    int frameCount = 0;  // the module's accepted frames when this one came
    double pointsPerPixel = 1.0;
    Align align;
    AlignmentFailure alignmentFailure;
    Unmoved unmoved;
    FrameUnmoved frameUnmoved;
    Compose compose;
    Encode encode;
    Completion completion;
  };

  static std::shared_ptr<ScrollPreviewSession> create();

  // Queues a frame for alignment and, when everything lines up, a preview.
  void enqueueFrame(FrameWork work);
  // Runs `work` on the main thread once every alignment queued so far is done.
  void afterPendingAlignment(std::function<void()> work);
  // Waits for queued alignments, then lets new frames in again after a failure.
  void resumeAlignment();
  // Waits for queued alignments and takes their result; with `releaseFrames`
  // the session lets go of its copies of the frames. Any thread but the
  // alignment queue's.
  ScrollAlignmentSnapshot takeAlignmentSnapshot(bool releaseFrames);
  // The stitched height in rows of the frames aligned so far, when the session
  // holds exactly `frameCount` frames; nothing otherwise.
  std::optional<long long> alignedRows(int frameCount);

  void stopPreviewRendering();
  void cancel();
  // Cancels the session and waits until neither queue runs anything of it, so
  // the owner's reference can be the last. Not from the session's own queues.
  void cancelAndDrain();
  bool isCancelled();

 private:
  struct PreviewRequest {
    std::vector<QImage> frames;
    std::vector<scroll::ScrollFrameAlignment> alignments;
    int frameCount = 0;
    double pointsPerPixel = 1.0;
    Compose compose;
    Encode encode;
    Completion completion;
  };

  ScrollPreviewSession();
  void alignFrame(FrameWork& work);
  void schedulePreview(PreviewRequest request);
  void drainPreviewQueue();
  void schedulePublication(Snapshot snapshot, Completion completion);
  void publish();
  bool previewHalted();  // cancelled or preview stopped, under the lock

  thread::SerialQueue alignmentQueue_{"scroll-alignment"};
  thread::SerialQueue previewQueue_{"scroll-preview"};

  std::mutex mutex_;
  bool cancelled_ = false;
  bool previewStopped_ = false;
  bool alignmentStopped_ = false;
  int latestPublishedFrameCount_ = 0;
  std::vector<QImage> frames_;
  std::vector<scroll::ScrollFrameAlignment> alignments_;
  std::optional<PreviewRequest> pendingPreview_;
  bool previewWorkerScheduled_ = false;
  std::optional<Snapshot> latestSnapshot_;
  std::optional<std::pair<Snapshot, Completion>> pendingPublication_;
  bool publicationScheduled_ = false;
};

// The preview's PNG encoding as Base64 text; nothing when it cannot be encoded.
std::optional<std::string> encodePreviewPng(const QImage& image);

}  // namespace marvokel::daemon
