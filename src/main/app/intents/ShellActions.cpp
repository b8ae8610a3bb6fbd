#include "app/intents/ShellActions.h"

#include <cstdio>

#include <fmt/format.h>

namespace marvokel::intents {

void log_unavailable(std::string_view what) { fmt::print(stderr, "[intents] {} is not available in this build\n", what); }

}  // namespace marvokel::intents
