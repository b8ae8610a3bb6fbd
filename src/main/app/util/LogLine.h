#pragma once

#include <string_view>

namespace marvokel {

// One line of the app's log (standard error).
void log_line(std::string_view line);

}  // namespace marvokel
