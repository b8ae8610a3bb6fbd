#pragma once

namespace marvokel::daemon {

// A rectangle in points or pixels with fractional edges: global top-left
// coordinates unless its user says otherwise.
struct RectD {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  friend bool operator==(const RectD&, const RectD&) = default;
};

struct SizeD {
  double width = 0;
  double height = 0;
  friend bool operator==(const SizeD&, const SizeD&) = default;
};

}  // namespace marvokel::daemon
