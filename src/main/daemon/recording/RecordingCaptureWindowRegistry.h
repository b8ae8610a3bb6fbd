#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

class QWidget;

namespace marvokel::daemon {

// Why a capture filter could not be built or applied.
class RecordingCaptureFilterError {
 public:
  enum class Kind { unavailableWindows, unavailableDisplay, unavailableWindowNumber };

  static RecordingCaptureFilterError unavailableWindows(std::vector<std::uint32_t> ids);
  static RecordingCaptureFilterError unavailableDisplay(std::uint32_t displayId);
  static RecordingCaptureFilterError unavailableWindowNumber();

  Kind kind() const { return kind_; }
  const std::vector<std::uint32_t>& ids() const { return ids_; }
  std::string description() const;

 private:
  RecordingCaptureFilterError(Kind kind, std::vector<std::uint32_t> ids) : kind_(kind), ids_(std::move(ids)) {}
  Kind kind_;
  std::vector<std::uint32_t> ids_;
};

// Which request owns a panel: each presentation takes a new value, and one
// that finds its value stale after a wait gives up.
class WindowPresentationGeneration {
 public:
  std::uint64_t begin() { return ++value_; }
  void cancel() { ++value_; }
  bool isCurrent(std::uint64_t generation) const { return generation == value_; }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0;
};

// The ids to leave out of a recording: none when a window is recorded; else
// the requested ids that are window ids, then the registered ones,
// deduplicated and sorted.
std::vector<std::uint32_t> recordingExclusionWindowIDs(const std::vector<std::int64_t>& requested,
                                                       const std::vector<std::uint32_t>& registered,
                                                       std::optional<std::uint32_t> selectedWindowID);

// The same list, or the ids of it that are not available to the capture.
struct ResolvedExclusions {
  std::vector<std::uint32_t> ids;
  std::optional<RecordingCaptureFilterError> error;
};
ResolvedExclusions resolvedRecordingExclusionWindowIDs(const std::vector<std::int64_t>& requested,
                                                       const std::vector<std::uint32_t>& registered,
                                                       std::optional<std::uint32_t> selectedWindowID,
                                                       const std::set<std::uint32_t>& available);

// The daemon's own windows that no capture may show, and the coordination
// around them: panels wait until a new window is really left out before they
// reveal it, screenshots bracket their work, and a running recording gets the
// id set pushed into its stream filter.
//
// Main thread only. The waiting operations take a continuation that is run
// later from the Qt event loop, never from inside the call.
class RecordingCaptureWindowRegistry {
 public:
  // A failure travels as its description.
  using Failure = std::optional<std::string>;
  using Continuation = std::function<void()>;
  using FailableContinuation = std::function<void(Failure)>;
  // Pushes a sorted id list into the running recording's filter; calls its
  // continuation once, with the failure when there is one.
  using FilterUpdater = std::function<void(std::vector<std::uint32_t>, FailableContinuation)>;
  // Marks or unmarks a window for our own grabs when it joins or leaves the set.
  struct Marker {
    std::function<void(std::uint32_t)> exclude;
    std::function<void(std::uint32_t)> include;
  };
  // Marks through the platform layer.
  RecordingCaptureWindowRegistry();
  explicit RecordingCaptureWindowRegistry(Marker marker);

  static RecordingCaptureWindowRegistry& shared();

  // A window object by identity and the number the window system gave it.
  std::optional<std::uint32_t> registerWindow(const void* window, std::int64_t windowNumber);
  void unregisterWindow(const void* window);
  // The native window of a widget (its X id).
  std::optional<std::uint32_t> registerWindow(QWidget& window);
  void unregisterWindow(QWidget& window);
  // Bare ids, without a window object.
  void registerWindowID(std::uint32_t id);
  void unregisterWindowID(std::uint32_t id);

  std::vector<std::uint32_t> currentWindowIDs() const;
  std::set<std::uint32_t> beginScreenshot();
  void finishScreenshot();
  void waitForScreenshots(Continuation done);

  void beginCaptureStart();
  void finishCaptureStart();
  void waitForCaptureStartIfNeeded(Continuation done);

  void setFilterUpdater(std::optional<std::vector<std::uint32_t>> initiallyExcluding = std::nullopt,
                        FilterUpdater updater = nullptr);

  void updateFilterIfNeeded(FailableContinuation done);
  void waitForWindowPresentation(FailableContinuation done);

  // Read by tests and owners.
  std::uint64_t revision() const { return revision_; }
  std::optional<std::uint64_t> appliedRevision() const { return appliedRevision_; }
  int activeScreenshots() const { return activeScreenshots_; }
  bool captureStartInProgress() const { return captureStartInProgress_; }
  bool refreshInFlight() const { return refreshID_.has_value(); }

 private:
  void insertID(std::uint32_t id);
  void eraseID(std::uint32_t id);
  void invalidateRefresh();
  void finishRefresh(std::uint64_t id, std::uint64_t notedRevision, Failure outcome);
  bool presentationPending() const;

  // Runs a function in a later turn of the main loop, dropped with the registry.
  void post(Continuation fn);

  Marker marker_;
  QObject queueContext_;
  std::set<std::uint32_t> windowIDs_;
  std::map<const void*, std::uint32_t> registeredWindowIDs_;
  FilterUpdater filterUpdater_;
  std::uint64_t revision_ = 0;
  std::optional<std::uint64_t> appliedRevision_;
  std::optional<std::uint64_t> refreshID_;
  std::uint64_t nextRefreshID_ = 0;
  std::vector<FailableContinuation> refreshWaiters_;
  bool captureStartInProgress_ = false;
  std::vector<Continuation> captureStartWaiters_;
  int activeScreenshots_ = 0;
  std::vector<Continuation> screenshotWaiters_;
};

}  // namespace marvokel::daemon
