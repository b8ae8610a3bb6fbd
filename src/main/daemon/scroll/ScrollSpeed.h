#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace marvokel::daemon {

// How fast auto-scroll moves the content: steps per frame and the time between steps.
enum class ScrollSpeed { slow, medium, fast };

// The speeds' names on the wire.
inline constexpr std::string_view kScrollSpeedNames[] = {"slow", "medium", "fast"};

// Exact, case-sensitive.
std::optional<ScrollSpeed> scrollSpeedFromText(std::string_view text);
int scrollStepsPerFrame(ScrollSpeed speed);

// The time between two scroll steps of each speed; tests shorten them.
struct ScrollStepIntervals {
  std::chrono::milliseconds slow{40};
  std::chrono::milliseconds medium{30};
  std::chrono::milliseconds fast{20};
  std::chrono::milliseconds of(ScrollSpeed speed) const;
};

// One frame's scrolling for a capture area `areaHeight` points high: about
// 70 % of it, in steps whose deltas (negative: the content moves up) add up
// to exactly -`stepPoints`.
struct ScrollStepGeometry {
  int stepPoints = 0;
  int stepsPerFrame = 0;
  std::int32_t deltaPerStep = 0;
  std::int32_t remainder = 0;  // added to the frame's last step; zero or negative
};
ScrollStepGeometry scrollStepGeometry(double areaHeight, ScrollSpeed speed);

// The desktop scrolls in whole wheel clicks, not in points, and how far one
// click moves depends on the application below the pointer. A click is
// reckoned at this many points; the estimate leans high, so a frame scrolls
// no further than planned for the common toolkits and keeps its overlap.
inline constexpr int kWheelClickPoints = 60;

// Clicks for a frame of `stepPoints` points: at least one, so every frame moves.
int wheelClicksPerFrame(int stepPoints);
// The clicks a step posts: the frame's clicks spread evenly over its steps,
// `step` counting from 1 to `stepsPerFrame`. Some steps post none.
int wheelClicksForStep(int stepPoints, int stepsPerFrame, int step);
// The same for a frame of `clicksPerFrame` clicks.
int spreadWheelClicks(int clicksPerFrame, int stepsPerFrame, int step);
// Clicks for a frame once the rows one click scrolls are known: about 70 % of
// the frame's rows, at least one click.
int wheelClicksForRows(int frameRows, double rowsPerClick);

}  // namespace marvokel::daemon
