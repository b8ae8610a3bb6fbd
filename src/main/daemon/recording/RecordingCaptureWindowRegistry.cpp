#include "daemon/recording/RecordingCaptureWindowRegistry.h"

#include <algorithm>
#include <limits>

#include <QWidget>

#include "platform/CaptureExclusion.h"

namespace marvokel::daemon {

RecordingCaptureFilterError RecordingCaptureFilterError::unavailableWindows(std::vector<std::uint32_t> ids) {
  return {Kind::unavailableWindows, std::move(ids)};
}

RecordingCaptureFilterError RecordingCaptureFilterError::unavailableDisplay(std::uint32_t displayId) {
  return {Kind::unavailableDisplay, {displayId}};
}

RecordingCaptureFilterError RecordingCaptureFilterError::unavailableWindowNumber() {
  return {Kind::unavailableWindowNumber, {}};
}

std::string RecordingCaptureFilterError::description() const {
  switch (kind_) {
    case Kind::unavailableWindows: {
      std::string text = "The screen capture could not resolve recording window IDs: ";
      for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(ids_[i]);
      }
      return text;
    }
    case Kind::unavailableDisplay:
      return "The screen capture could not resolve recording display ID: " + std::to_string(ids_.front());
    case Kind::unavailableWindowNumber:
      return "The window system did not assign a window ID to a recording overlay";
  }
  return {};
}

std::vector<std::uint32_t> recordingExclusionWindowIDs(const std::vector<std::int64_t>& requested,
                                                       const std::vector<std::uint32_t>& registered,
                                                       std::optional<std::uint32_t> selectedWindowID) {
  if (selectedWindowID) return {};
  std::set<std::uint32_t> ids(registered.begin(), registered.end());
  for (const std::int64_t id : requested) {
    if (id >= 0 && id <= std::numeric_limits<std::uint32_t>::max()) ids.insert(static_cast<std::uint32_t>(id));
  }
  return {ids.begin(), ids.end()};
}

ResolvedExclusions resolvedRecordingExclusionWindowIDs(const std::vector<std::int64_t>& requested,
                                                       const std::vector<std::uint32_t>& registered,
                                                       std::optional<std::uint32_t> selectedWindowID,
                                                       const std::set<std::uint32_t>& available) {
  auto ids = recordingExclusionWindowIDs(requested, registered, selectedWindowID);
  std::vector<std::uint32_t> missing;
  for (const std::uint32_t id : ids) {
    if (!available.contains(id)) missing.push_back(id);
  }
  if (!missing.empty()) return {{}, RecordingCaptureFilterError::unavailableWindows(std::move(missing))};
  return {std::move(ids), std::nullopt};
}

RecordingCaptureWindowRegistry::RecordingCaptureWindowRegistry()
    : RecordingCaptureWindowRegistry(Marker{platform::excludeFromCapture, platform::includeInCapture}) {}

RecordingCaptureWindowRegistry::RecordingCaptureWindowRegistry(Marker marker) : marker_(std::move(marker)) {}

RecordingCaptureWindowRegistry& RecordingCaptureWindowRegistry::shared() {
  // Made on first use on the main thread; lives as long as the process.
  static auto* registry = new RecordingCaptureWindowRegistry();
  return *registry;
}

void RecordingCaptureWindowRegistry::post(Continuation fn) {
  QMetaObject::invokeMethod(&queueContext_, std::move(fn), Qt::QueuedConnection);
}

void RecordingCaptureWindowRegistry::insertID(std::uint32_t id) {
  if (!windowIDs_.insert(id).second) return;
  ++revision_;
  // Our own grabs honour the mark at once: for them the filter is applied now.
  if (marker_.exclude) marker_.exclude(id);
}

void RecordingCaptureWindowRegistry::eraseID(std::uint32_t id) {
  if (windowIDs_.erase(id) == 0) return;
  ++revision_;
  if (marker_.include) marker_.include(id);
}

std::optional<std::uint32_t> RecordingCaptureWindowRegistry::registerWindow(const void* window,
                                                                           std::int64_t windowNumber) {
  if (const auto found = registeredWindowIDs_.find(window); found != registeredWindowIDs_.end()) {
    return found->second;
  }
  if (windowNumber < 0 || windowNumber > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const auto id = static_cast<std::uint32_t>(windowNumber);
  registeredWindowIDs_.emplace(window, id);
  insertID(id);
  return id;
}

void RecordingCaptureWindowRegistry::unregisterWindow(const void* window) {
  const auto found = registeredWindowIDs_.find(window);
  if (found == registeredWindowIDs_.end()) return;
  const std::uint32_t id = found->second;
  registeredWindowIDs_.erase(found);
  for (const auto& [other, otherId] : registeredWindowIDs_) {
    if (otherId == id) return;
  }
  eraseID(id);
}

std::optional<std::uint32_t> RecordingCaptureWindowRegistry::registerWindow(QWidget& window) {
  if (const auto found = registeredWindowIDs_.find(&window); found != registeredWindowIDs_.end()) {
    return found->second;
  }
  // A widget without a native window has no number to exclude.
  const WId native = window.internalWinId();
  if (native == 0) return std::nullopt;
  const auto number = native > static_cast<WId>(std::numeric_limits<std::int64_t>::max())
                          ? std::int64_t{-1}
                          : static_cast<std::int64_t>(native);
  return registerWindow(static_cast<const void*>(&window), number);
}

void RecordingCaptureWindowRegistry::unregisterWindow(QWidget& window) {
  unregisterWindow(static_cast<const void*>(&window));
}

void RecordingCaptureWindowRegistry::registerWindowID(std::uint32_t id) { insertID(id); }

void RecordingCaptureWindowRegistry::unregisterWindowID(std::uint32_t id) { eraseID(id); }

std::vector<std::uint32_t> RecordingCaptureWindowRegistry::currentWindowIDs() const {
  return {windowIDs_.begin(), windowIDs_.end()};
}

std::set<std::uint32_t> RecordingCaptureWindowRegistry::beginScreenshot() {
  ++activeScreenshots_;
  return windowIDs_;
}

void RecordingCaptureWindowRegistry::finishScreenshot() {
  if (activeScreenshots_ > 0) --activeScreenshots_;
  if (activeScreenshots_ > 0) return;
  auto waiters = std::exchange(screenshotWaiters_, {});
  for (auto& waiter : waiters) post(std::move(waiter));
}

void RecordingCaptureWindowRegistry::waitForScreenshots(Continuation done) {
  if (activeScreenshots_ == 0) {
    // Looked at again when it runs: a screenshot begun in between still has
    // these windows on its list of those to leave out.
    post([this, done = std::move(done)]() mutable {
      if (activeScreenshots_ == 0) {
        done();
        return;
      }
      waitForScreenshots(std::move(done));
    });
    return;
  }
  // Woken when the count reaches 0; looks again, as a new screenshot may have begun.
  screenshotWaiters_.push_back([this, done = std::move(done)]() mutable { waitForScreenshots(std::move(done)); });
}

void RecordingCaptureWindowRegistry::beginCaptureStart() {
  invalidateRefresh();
  filterUpdater_ = nullptr;
  ++revision_;
  captureStartInProgress_ = true;
  appliedRevision_.reset();
}

void RecordingCaptureWindowRegistry::finishCaptureStart() {
  captureStartInProgress_ = false;
  auto waiters = std::exchange(captureStartWaiters_, {});
  for (auto& waiter : waiters) post(std::move(waiter));
}

void RecordingCaptureWindowRegistry::waitForCaptureStartIfNeeded(Continuation done) {
  if (!captureStartInProgress_) {
    post(std::move(done));
    return;
  }
  captureStartWaiters_.push_back(
      [this, done = std::move(done)]() mutable { waitForCaptureStartIfNeeded(std::move(done)); });
}

void RecordingCaptureWindowRegistry::setFilterUpdater(std::optional<std::vector<std::uint32_t>> initiallyExcluding,
                                                      FilterUpdater updater) {
  invalidateRefresh();
  filterUpdater_ = std::move(updater);
  ++revision_;
  if (initiallyExcluding && *initiallyExcluding == currentWindowIDs()) {
    appliedRevision_ = revision_;
  } else {
    appliedRevision_.reset();
  }
}

void RecordingCaptureWindowRegistry::invalidateRefresh() {
  refreshID_.reset();
  auto waiters = std::exchange(refreshWaiters_, {});
  for (auto it = waiters.rbegin(); it != waiters.rend(); ++it) {
    post([waiter = std::move(*it)] { waiter(std::nullopt); });
  }
}

void RecordingCaptureWindowRegistry::updateFilterIfNeeded(FailableContinuation done) {
  waitForCaptureStartIfNeeded([this, done = std::move(done)]() mutable {
    if (appliedRevision_ == revision_ || !filterUpdater_) {
      done(std::nullopt);
      return;
    }
    if (!refreshID_) {
      const std::uint64_t id = nextRefreshID_++;
      refreshID_ = id;
      const std::uint64_t noted = revision_;
      post([this, id, noted, ids = currentWindowIDs(), updater = filterUpdater_] {
        updater(ids, [this, id, noted](Failure outcome) {
          // The updater may finish from inside its own call: settle in a later turn.
          post([this, id, noted, outcome = std::move(outcome)] { finishRefresh(id, noted, outcome); });
        });
      });
    }
    refreshWaiters_.push_back([this, done = std::move(done)](Failure outcome) mutable {
      if (outcome) {
        done(std::move(outcome));
        return;
      }
      updateFilterIfNeeded(std::move(done));
    });
  });
}

void RecordingCaptureWindowRegistry::finishRefresh(std::uint64_t id, std::uint64_t notedRevision, Failure outcome) {
  if (refreshID_ != id) return;
  refreshID_.reset();
  if (!outcome) appliedRevision_ = notedRevision;
  const Failure delivered = notedRevision == revision_ ? outcome : std::nullopt;
  auto waiters = std::exchange(refreshWaiters_, {});
  for (auto it = waiters.rbegin(); it != waiters.rend(); ++it) {
    post([waiter = std::move(*it), delivered] { waiter(delivered); });
  }
}

bool RecordingCaptureWindowRegistry::presentationPending() const {
  return activeScreenshots_ > 0 || captureStartInProgress_ || (filterUpdater_ && appliedRevision_ != revision_);
}

void RecordingCaptureWindowRegistry::waitForWindowPresentation(FailableContinuation done) {
  updateFilterIfNeeded([this, done = std::move(done)](Failure failure) mutable {
    if (failure) {
      done(std::move(failure));
      return;
    }
    waitForScreenshots([this, done = std::move(done)]() mutable {
      if (presentationPending()) {
        waitForWindowPresentation(std::move(done));
        return;
      }
      done(std::nullopt);
    });
  });
}

}  // namespace marvokel::daemon
