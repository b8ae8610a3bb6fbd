#include "app/intents/ShellActions.h"

#include "common/log/Log.h"

namespace marvokel::intents {

void log_unhandled(std::string_view what) { log::warning("intents", "no handler for {}", what); }

}  // namespace marvokel::intents
