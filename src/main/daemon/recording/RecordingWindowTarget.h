#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "platform/Geometry.h"

namespace marvokel::daemon {

// A window of another application that a recording follows.
class RecordingWindowTarget {
 public:
  struct Visible {
    platform::Rect bounds;  // the whole window, frame included, top-left global coordinates
    friend bool operator==(const Visible&, const Visible&) = default;
  };
  struct Hidden {
    friend bool operator==(const Hidden&, const Hidden&) = default;
  };
  struct Absent {
    friend bool operator==(const Absent&, const Absent&) = default;
  };
  using Observation = std::variant<Visible, Hidden, Absent>;

  // Nothing for window 0.
  static std::optional<RecordingWindowTarget> make(std::uint32_t id);

  std::uint32_t id() const { return id_; }
  // Where the window is now: on screen with its bounds, existing but not on
  // screen (or without a usable size), or gone.
  Observation observe() const;

 private:
  explicit RecordingWindowTarget(std::uint32_t id) : id_(id) {}
  std::uint32_t id_;
};

}  // namespace marvokel::daemon
