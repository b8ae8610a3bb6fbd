#include "app/capture/MinutesSeconds.h"

#include <fmt/format.h>

namespace marvokel::capture {

std::string format_minutes_seconds(std::uint64_t seconds) {
  return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

}  // namespace marvokel::capture
