#pragma once

#include <cstdint>
#include <string>

namespace marvokel::capture {

// Whole seconds as minutes and two-digit seconds: 75 gives "1:15".
std::string format_minutes_seconds(std::uint64_t seconds);

}  // namespace marvokel::capture
