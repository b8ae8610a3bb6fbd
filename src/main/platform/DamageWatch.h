#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Geometry.h"

namespace marvokel::platform {

// Tells whether anything was drawn into a window (the root window: anywhere
// on the screen) since the last look, so that unchanged frames need no grab.
// Keeps a connection of its own; one thread at a time.
class DamageWatch {
 public:
  // Nothing without a display or the DAMAGE extension, or for a window that is gone.
  static std::unique_ptr<DamageWatch> watch(std::uint32_t window);
  // The root window: the whole screen, in root coordinates.
  static std::unique_ptr<DamageWatch> watchScreen();
  ~DamageWatch();
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // True when something was drawn since the previous call (the first call:
  // always) inside `area` (the window's own coordinates), or anywhere when
  // no area is given. Also true once the connection has failed.
  bool takeDamage(std::optional<Rect> area = std::nullopt);

  // Where something was drawn inside `area` (the window's own coordinates)
  // since the previous look, in the area's own coordinates, clipped to it:
  // empty when nothing was. Nothing (meaning all of it) on the first call and
  // once the connection has failed.
  std::optional<std::vector<Rect>> takeDamagedParts(const Rect& area);

  // Blocks until something is drawn inside `area` (the window's own
  // coordinates; anywhere when none), `until` passes or `wake` (a descriptor,
  // -1 for none) turns readable; whether something was drawn. What was drawn
  // is kept for the next takeDamage or takeDamagedParts. True at once before
  // the first look, once the connection has failed and when no wait can be made.
  bool waitForDamage(std::optional<Rect> area, std::chrono::steady_clock::time_point until, int wake);

  // When the drawings inside `area` (the window's own coordinates; anywhere
  // when none) kept for the next take came in, the first and the latest.
  struct Arrivals {
    std::chrono::steady_clock::time_point first, latest;
  };

  // Reads what is drawn as it comes until `until` passes or `wake` (a
  // descriptor, -1 for none) turns readable, and keeps it for the next
  // takeDamage or takeDamagedParts; when the drawings inside `area` kept so
  // far came in, none when nothing was drawn there since the last take.
  // Drawings read by a take or a wait count as come in when they were read.
  std::optional<Arrivals> followDrawing(std::optional<Rect> area, std::chrono::steady_clock::time_point until,
                                        int wake);

  // Blocks until every pixel of `area` (the window's own coordinates) was
  // drawn since the previous look and then nothing was drawn there for
  // `quiet`, or `limit` passed; whether it was. After a window over `area`
  // went, that tells the screen no longer shows it: the X server, or a
  // compositing manager, drew again what lay beneath, and a compositor that
  // fades windows out (one drawing a step every few milliseconds) is done.
  bool waitUntilRedrawn(const Rect& area, std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

  struct State;

 private:
  explicit DamageWatch(std::unique_ptr<State> state);
  static std::unique_ptr<DamageWatch> start(std::unique_ptr<State> state, std::uint32_t window);
  std::unique_ptr<State> state_;
};

}  // namespace marvokel::platform
