#include "daemon/recording/TrackerTimeline.h"

#include <chrono>

namespace marvokel::daemon {

double secondsBetween(TrackerClock::TimePoint from, TrackerClock::TimePoint to) {
  return std::chrono::duration<double>(to - from).count();
}

void TrackerTimeline::start(TimePoint now) { *this = TrackerTimeline{now, false, std::nullopt, 0, false, std::nullopt}; }

bool TrackerTimeline::sync(TimePoint now) {
  if (isSynced) return false;
  syncTime = now;
  isSynced = true;
  return true;
}

void TrackerTimeline::pause(TimePoint now) {
  if (isPaused) return;
  isPaused = true;
  pauseStartTime = now;
}

bool TrackerTimeline::resume(TimePoint now) {
  if (!isPaused || !pauseStartTime) return false;
  totalPausedTime += secondsBetween(*pauseStartTime, now);
  pauseStartTime.reset();
  isPaused = false;
  return true;
}

std::optional<TrackerClock::TimePoint> TrackerTimeline::reference() const { return syncTime ? syncTime : startTime; }

double TrackerTimeline::timestamp(TimePoint now) const {
  const auto ref = reference();
  if (!ref) return 0;
  const TimePoint at = isPaused && pauseStartTime ? *pauseStartTime : now;
  return secondsBetween(*ref, at) - totalPausedTime;
}

std::optional<double> TrackerTimeline::duration(TimePoint now) const {
  const auto ref = reference();
  if (!ref) return std::nullopt;
  double seconds = secondsBetween(*ref, now) - totalPausedTime;
  if (isPaused && pauseStartTime) seconds -= secondsBetween(*pauseStartTime, now);
  return seconds;
}

}  // namespace marvokel::daemon
