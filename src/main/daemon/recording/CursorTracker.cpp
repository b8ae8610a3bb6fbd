#include "daemon/recording/CursorTracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "daemon/recording/CursorTypeDetector.h"
#include "daemon/recording/PollTimer.h"
#include "daemon/recording/RecordingGeometry.h"
#include "daemon/recording/TrackerFile.h"
#include "daemon/recording/TrackerTimeline.h"

namespace marvokel::daemon {

// Not file-local: CursorTracker::State holds a list of pending events.
struct CursorPosition {
  double x = 0;
  double y = 0;
};

struct PendingCursorEvent {
  CursorPosition position;  // raw pointer location, normalised when written
  std::string_view type;
  std::optional<std::string_view> button;
  std::optional<CursorType> cursor;
  TrackerClock::TimePoint wallTime;
};

namespace {

constexpr std::array<std::string_view, 8> cursorWireNames{
    "arrow", "pointingHand", "openHand", "closedHand", "iBeam", "crosshair", "resizeLeftRight", "resizeUpDown"};

std::string eventObject(double timestamp, CursorPosition normalized, std::string_view type,
                        std::optional<std::string_view> button, std::optional<CursorType> cursor) {
  std::string object = fmt::format(R"({{"timestamp":{:.3f},"x":{:.4f},"y":{:.4f},"type":"{}")", timestamp,
                                   normalized.x, normalized.y, type);
  if (button) object += fmt::format(R"(,"button":"{}")", *button);
  if (cursor) object += fmt::format(R"(,"cursor":"{}")", wireName(*cursor));
  object += "}";
  return object;
}

}  // namespace

std::string_view wireName(CursorType type) { return cursorWireNames[static_cast<std::size_t>(type)]; }

std::optional<CursorType> cursorTypeFromWireName(std::string_view name) {
  for (std::size_t i = 0; i < cursorWireNames.size(); ++i) {
    if (cursorWireNames[i] == name) return static_cast<CursorType>(i);
  }
  return std::nullopt;
}

struct CursorTracker::State : std::enable_shared_from_this<CursorTracker::State> {
  State(std::shared_ptr<PointerInput> in, const TrackerClock& c, MainExecutor executor)
      : input(std::move(in)), clock(c), main(std::move(executor)) {}

  const std::shared_ptr<PointerInput> input;
  const TrackerClock& clock;
  const MainExecutor main;

  // Set by start on the main thread before anything else reads them.
  RecordingRect bounds;
  std::optional<std::uint32_t> trackedWindowID;
  int recordingWidth = 0;
  int recordingHeight = 0;

  // Main thread only.
  double lastNormalizedX = -1;
  double lastNormalizedY = -1;
  bool lastLeftButtonDown = false;
  bool lastRightButtonDown = false;
  CursorTypeDetector cursorTypeDetector;
  std::unique_ptr<PollTimer> pollingTimer;
  std::unique_ptr<InputWatch> clickMonitor;

  // Orders pending events, their flush and every write (the tracker's sync queue).
  std::mutex syncLock;
  TrackerFile file;                                   // guarded by syncLock
  TrackerTimeline timeline;                           // guarded by syncLock
  std::vector<PendingCursorEvent> pendingEvents;            // guarded by syncLock
  std::optional<CursorType> lastWrittenCursorType;    // guarded by syncLock

  RecordingRect trackedArea() const {
    if (trackedWindowID) {
      if (const auto window = input->windowBounds(*trackedWindowID); window && window->width > 0 && window->height > 0) {
        return *window;
      }
    }
    return bounds;
  }

  // Global coordinates are already y-down here, so no flip is needed.
  CursorPosition normalizePosition(CursorPosition p) const {
    const RecordingRect area = trackedArea();
    const auto clamp01 = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
    const double u = clamp01((p.x - area.x) / area.width);
    const double v = clamp01((p.y - area.y) / area.height);
    if (!trackedWindowID) return {u, v};
    const RectD fitted = fitRect({area.width, area.height}, {bounds.width, bounds.height});
    if (!(fitted.width > 0) || !(fitted.height > 0)) return {u, v};
    return {(fitted.x + u * fitted.width) / bounds.width, (fitted.y + v * fitted.height) / bounds.height};
  }

  bool isPaused() {
    std::lock_guard guard(syncLock);
    return timeline.isPaused;
  }

  // Caller holds syncLock.
  void writeLocked(double timestamp, CursorPosition normalized, std::string_view type,
                   std::optional<std::string_view> button, std::optional<CursorType> cursor) {
    if (!file.isOpen()) return;
    file.writeEvent(eventObject(timestamp, normalized, type, button, cursor));
    if (cursor) lastWrittenCursorType = cursor;
  }

  void record(CursorPosition p, CursorPosition normalized, std::string_view type,
              std::optional<std::string_view> button, std::optional<CursorType> cursor) {
    const auto now = clock.now();
    std::lock_guard guard(syncLock);
    if (!timeline.isSynced) {
      pendingEvents.push_back(PendingCursorEvent{p, type, button, cursor, now});
      return;
    }
    writeLocked(timeline.timestamp(now), normalized, type, button, cursor);
  }

  void recordMove(CursorPosition p, bool force) {
    if (isPaused()) return;
    const CursorPosition n = normalizePosition(p);
    if (!force && std::abs(n.x - lastNormalizedX) < movementThreshold &&
        std::abs(n.y - lastNormalizedY) < movementThreshold) {
      return;
    }
    lastNormalizedX = n.x;
    lastNormalizedY = n.y;
    const bool changed = cursorTypeDetector.checkForChange(*input);
    bool neverWritten = false;
    {
      std::lock_guard guard(syncLock);
      neverWritten = !lastWrittenCursorType.has_value();
    }
    const auto cursor = changed || neverWritten ? std::optional(cursorTypeDetector.currentType()) : std::nullopt;
    record(p, n, "move", std::nullopt, cursor);
  }

  void recordClick(CursorPosition p, std::string_view type, std::string_view button) {
    if (isPaused()) return;
    const CursorPosition n = normalizePosition(p);
    lastNormalizedX = n.x;
    lastNormalizedY = n.y;
    const auto cursor =
        cursorTypeDetector.checkForChange(*input) ? std::optional(cursorTypeDetector.currentType()) : std::nullopt;
    record(p, n, type, button, cursor);
  }

  void pollCursorPosition() {
    if (isPaused()) return;
    const auto pointer = input->pointer();
    if (!pointer) return;
    const CursorPosition p{pointer->x, pointer->y};
    recordButton(p, PointerInput::Button::left, pointer->leftDown);
    recordButton(p, PointerInput::Button::right, pointer->rightDown);
    recordMove(p, false);
  }

  // The poll writes a change of the buttons' state it reads. The button watch
  // writes every press and release on its own, so most presses are written
  // twice; a press on the daemon's own windows or one shorter than a poll
  // period still gets in through one of them.
  void recordButton(CursorPosition p, PointerInput::Button button, bool pressed) {
    const bool left = button == PointerInput::Button::left;
    bool& last = left ? lastLeftButtonDown : lastRightButtonDown;
    if (pressed == last) return;
    last = pressed;
    recordClick(p, pressed ? "down" : "up", left ? "left" : "right");
  }

  void moveToCurrentPointer() {
    if (const auto pointer = input->pointer()) recordMove({pointer->x, pointer->y}, true);
  }

  void setupClickMonitors() {
    std::weak_ptr<State> weak = weak_from_this();
    clickMonitor = input->watchButtons(
        [weak](PointerInput::ButtonEvent event) {
          const auto self = weak.lock();
          if (!self) return;
          if (self->isPaused()) return;
          const auto pointer = self->input->pointer();
          if (!pointer) return;
          self->recordClick({pointer->x, pointer->y}, event.pressed ? "down" : "up",
                            event.button == PointerInput::Button::left ? "left" : "right");
        },
        main);
  }

  void startPollingTimer() {
    std::weak_ptr<State> weak = weak_from_this();
    pollingTimer = std::make_unique<PollTimer>("cursor-poll", std::chrono::milliseconds(pollingIntervalMs), [weak, main = main] {
      if (weak.expired()) return;
      main([weak] {
        if (const auto self = weak.lock()) self->pollCursorPosition();
      });
    });
  }

  void stopInputs() {
    pollingTimer.reset();
    clickMonitor.reset();
  }
};

CursorTracker::CursorTracker() : CursorTracker(desktopPointerInput(), systemTrackerClock(), qtMainExecutor()) {}

CursorTracker::CursorTracker(std::shared_ptr<PointerInput> input, const TrackerClock& clock, MainExecutor mainExecutor)
    : state_(std::make_shared<State>(std::move(input), clock, std::move(mainExecutor))) {}

CursorTracker::~CursorTracker() { state_->stopInputs(); }

void CursorTracker::start(RecordingRect bounds, const std::string& videoPath, std::optional<std::uint32_t> windowID) {
  State& s = *state_;
  s.stopInputs();
  s.bounds = bounds;
  s.trackedWindowID = windowID;
  s.recordingWidth = static_cast<int>(bounds.width);
  s.recordingHeight = static_cast<int>(bounds.height);
  s.lastNormalizedX = s.lastNormalizedY = -1;
  s.lastLeftButtonDown = s.lastRightButtonDown = false;
  {
    std::lock_guard guard(s.syncLock);
    s.timeline.start(s.clock.now());
    s.pendingEvents.clear();
    s.lastWrittenCursorType.reset();
    s.file.open(besideVideo(videoPath, "cursor.json"),
                fmt::format("{{\n  \"recordingArea\": {{\n    \"width\": {},\n    \"height\": {}\n  }},\n"
                            "  \"events\": [\n",
                            s.recordingWidth, s.recordingHeight));
  }
  s.setupClickMonitors();
  s.startPollingTimer();
  s.moveToCurrentPointer();
}

void CursorTracker::syncWithVideoStart() {
  State& s = *state_;
  std::lock_guard guard(s.syncLock);
  if (!s.timeline.sync(s.clock.now())) return;
  for (const auto& event : s.pendingEvents) {
    const double timestamp = std::max(0.0, secondsBetween(*s.timeline.syncTime, event.wallTime));
    s.writeLocked(timestamp, s.normalizePosition(event.position), event.type, event.button, event.cursor);
  }
  s.pendingEvents.clear();
}

void CursorTracker::pause() {
  std::lock_guard guard(state_->syncLock);
  state_->timeline.pause(state_->clock.now());
}

void CursorTracker::resume() {
  bool resumed = false;
  {
    std::lock_guard guard(state_->syncLock);
    resumed = state_->timeline.resume(state_->clock.now());
  }
  if (resumed) state_->moveToCurrentPointer();
}

std::optional<std::string> CursorTracker::stop() {
  State& s = *state_;
  s.stopInputs();
  std::lock_guard guard(s.syncLock);
  const auto reference = s.timeline.reference();
  if (!s.file.isOpen() || !reference) return std::nullopt;
  return s.file.finish(*reference, *s.timeline.duration(s.clock.now()));
}

void CursorTracker::pollCursorPosition() { state_->pollCursorPosition(); }

}  // namespace marvokel::daemon
