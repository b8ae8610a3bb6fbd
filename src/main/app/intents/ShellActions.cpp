#include "app/intents/ShellActions.h"

#include <cstdio>

#include <fmt/format.h>

namespace marvokel::intents {

void log_unhandled(std::string_view what) { fmt::print(stderr, "[intents] no handler for {}\n", what); }

}  // namespace marvokel::intents
