#include "daemon/recording/KeyboardTracker.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "common/json/Json.h"
#include "daemon/recording/KeyNames.h"
#include "daemon/recording/TrackerFile.h"
#include "daemon/recording/TrackerTimeline.h"

namespace marvokel::daemon {
// Not file-local: KeyboardTracker::State holds a list of them.
struct PendingKeyEvent {
  std::string key;
  int keyCode = 0;
  std::vector<std::string_view> modifiers;
  std::string_view type;
  TrackerClock::TimePoint wallTime;
};

namespace {

// In the order keys.json lists them.
constexpr std::pair<std::uint32_t, std::string_view> modifierNames[] = {
    {keyModifierCommand, "command"}, {keyModifierControl, "control"}, {keyModifierOption, "option"},
    {keyModifierShift, "shift"},     {keyModifierFn, "fn"},
};

std::string eventObject(double timestamp, const std::string& key, int keyCode,
                        const std::vector<std::string_view>& modifiers, std::string_view type) {
  std::string names;
  for (const auto name : modifiers) {
    if (!names.empty()) names += ",";
    names += fmt::format("\"{}\"", name);
  }
  return fmt::format(R"({{"timestamp":{:.3f},"key":{},"keyCode":{},"modifiers":[{}],"type":"{}"}})", timestamp,
                     json::Json(key).dump(), keyCode, names, type);
}

}  // namespace

struct KeyboardTracker::State : std::enable_shared_from_this<KeyboardTracker::State> {
  State(std::shared_ptr<KeyInput> in, const TrackerClock& c, MainExecutor executor)
      : input(std::move(in)), clock(c), main(std::move(executor)) {}

  const std::shared_ptr<KeyInput> input;
  const TrackerClock& clock;
  const MainExecutor main;

  // Main thread only.
  std::unique_ptr<InputWatch> eventTap;
  bool isActive = false;

  std::mutex syncLock;  // the tracker's sync queue: pending events, flush, writes
  TrackerFile file;                             // guarded by syncLock
  TrackerTimeline timeline;                     // guarded by syncLock
  std::vector<PendingKeyEvent> pendingEvents;   // guarded by syncLock

  void handleKeyEvent(const KeyInput::KeyEvent& event) {
    if (!isActive) return;
    std::vector<std::string_view> modifiers;
    for (const auto& [flag, name] : modifierNames) {
      if ((event.modifiers & flag) != 0) modifiers.push_back(name);
    }
    const auto now = clock.now();
    std::lock_guard guard(syncLock);
    if (timeline.isPaused) return;
    PendingKeyEvent pending{keyCodeToKeyName(event.keyCode), event.keyCode, std::move(modifiers),
                            event.pressed ? "down" : "up", now};
    if (!timeline.isSynced) {
      pendingEvents.push_back(std::move(pending));
      return;
    }
    writeLocked(timeline.timestamp(now), pending);
  }

  void writeLocked(double timestamp, const PendingKeyEvent& event) {
    if (!file.isOpen()) return;
    file.writeEvent(eventObject(timestamp, event.key, event.keyCode, event.modifiers, event.type));
  }
};

KeyboardTracker::KeyboardTracker() : KeyboardTracker(desktopKeyInput(), systemTrackerClock(), qtMainExecutor()) {}

KeyboardTracker::KeyboardTracker(std::shared_ptr<KeyInput> input, const TrackerClock& clock,
                                 MainExecutor mainExecutor)
    : state_(std::make_shared<State>(std::move(input), clock, std::move(mainExecutor))) {}

KeyboardTracker::~KeyboardTracker() { state_->eventTap.reset(); }

void KeyboardTracker::start(const std::string& videoPath) {
  State& s = *state_;
  s.eventTap.reset();
  s.isActive = false;
  {
    std::lock_guard guard(s.syncLock);
    s.timeline.start(s.clock.now());
    s.pendingEvents.clear();
    s.file.open(besideVideo(videoPath, "keys.json"), "{\n  \"events\": [\n");
  }
  // Without a keyboard watch nothing is recorded, and no error is reported.
  std::weak_ptr<State> weak = s.weak_from_this();
  s.eventTap = s.input->watchKeys(
      [weak](KeyInput::KeyEvent event) {
        if (const auto self = weak.lock()) self->handleKeyEvent(event);
      },
      s.main);
  s.isActive = s.eventTap != nullptr;
}

void KeyboardTracker::syncWithVideoStart() {
  State& s = *state_;
  std::lock_guard guard(s.syncLock);
  if (!s.timeline.sync(s.clock.now())) return;
  for (const auto& event : s.pendingEvents) {
    s.writeLocked(std::max(0.0, secondsBetween(*s.timeline.syncTime, event.wallTime)), event);
  }
  s.pendingEvents.clear();
}

void KeyboardTracker::pause() {
  std::lock_guard guard(state_->syncLock);
  state_->timeline.pause(state_->clock.now());
}

void KeyboardTracker::resume() {
  std::lock_guard guard(state_->syncLock);
  state_->timeline.resume(state_->clock.now());
}

std::optional<std::string> KeyboardTracker::stop() {
  State& s = *state_;
  s.isActive = false;
  s.eventTap.reset();
  std::lock_guard guard(s.syncLock);
  const auto reference = s.timeline.reference();
  if (!s.file.isOpen() || !reference) return std::nullopt;
  return s.file.finish(*reference, *s.timeline.duration(s.clock.now()));
}

}  // namespace marvokel::daemon
