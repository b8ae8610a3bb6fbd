#pragma once

// How long a recording made through the app should last, from what a test
// sees of it. The movie starts with its first frame: after the bar shows its
// stop button (the start is asked for then) and before the app hears that
// the frame is written. It ends when the stop reaches the recorder: after the
// user asked and before the app hands the finished movie over. Either way
// through app and daemon takes a few frames on an idle machine and seconds
// on a busy one, so the movie is held to these marks, not to a guessed slack.
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "app/main/AppProgram.h"

namespace marvokel::test {

struct RecordedSpan {
  Clock::time_point asked;    // the bar showed its stop button
  Clock::time_point begun;    // the app said the recording started
  Clock::time_point stopped;  // the user asked for the stop (or quit)
  Clock::time_point handed;   // the finished movie was handed over
};

// When the app says that the first frame is written (it starts the bar's
// clock then); none if it never does.
inline std::optional<Clock::time_point> recording_begun(Program& app) {
  if (!app.wait_for_texts({"[recorder] recording started"})) return std::nullopt;
  return Clock::now();
}

// Whether a movie of `movie` seconds lasts at least from the start heard of
// to the stop asked for (less a frame or two of coding) and at most from the
// start asked for to the hand-over.
inline ::testing::AssertionResult holds_the_recording(double movie, const RecordedSpan& span) {
  constexpr double kFrames = 0.1;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  const double shortest = seconds(span.stopped - span.begun) - kFrames;
  const double longest = seconds(span.handed - span.asked);
  if (movie >= shortest && movie <= longest) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the movie lasts " << movie << " s, not between " << shortest << " s (start heard to stop) and "
                                       << longest << " s (start asked to hand-over)";
}

}  // namespace marvokel::test
