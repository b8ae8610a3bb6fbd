#include "app/util/LogLine.h"

#include <cstdio>

#include <fmt/format.h>

namespace marvokel {

void log_line(std::string_view line) { fmt::print(stderr, "{}\n", line); }

}  // namespace marvokel
