#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace marvokel::canvas {

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

struct StrokeDash {
  std::vector<float> intervals;  // on, off, on, off ... in path units
  float offset = 0;
};

struct Stroke {
  float width = 1;
  float miter_limit = 4;  // miter length / stroke width, as in SVG
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  std::optional<StrokeDash> dash;
};

}  // namespace marvokel::canvas
