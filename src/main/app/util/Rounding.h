#pragma once

#include <cmath>

namespace marvokel {

// Half away from zero, as the app rounds lengths and setting values.
inline double round_half_away(double v) { return std::round(v); }

}  // namespace marvokel
