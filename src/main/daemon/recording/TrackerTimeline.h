#pragma once

#include <optional>

#include "daemon/recording/TrackerInput.h"

namespace marvokel::daemon {

// The recording clock of a side-file tracker: seconds since time zero (the
// first video frame, or the tracker's start while not synced), paused time
// removed. A plain value; its owner guards it.
struct TrackerTimeline {
  using TimePoint = TrackerClock::TimePoint;

  std::optional<TimePoint> startTime;
  bool isPaused = false;
  std::optional<TimePoint> pauseStartTime;
  double totalPausedTime = 0;  // seconds of finished pauses
  bool isSynced = false;
  std::optional<TimePoint> syncTime;

  // A fresh recording started at `now`.
  void start(TimePoint now);
  // Time zero at `now`; false when already synced.
  bool sync(TimePoint now);
  void pause(TimePoint now);
  // False when it was not paused.
  bool resume(TimePoint now);

  // syncTime, else startTime.
  std::optional<TimePoint> reference() const;
  // Seconds on the recording clock at `now`; inside a pause, the pause's start.
  double timestamp(TimePoint now) const;
  // Length of the recording at `now`, a running pause excluded; none without a reference.
  std::optional<double> duration(TimePoint now) const;
};

double secondsBetween(TrackerClock::TimePoint from, TrackerClock::TimePoint to);

}  // namespace marvokel::daemon
