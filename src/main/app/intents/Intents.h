#pragma once

#include <optional>

#include "app/intents/IntentId.h"
#include "app/intents/ShellEvent.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::intents {

// Carries an intent out: quit, the desktop-icon toggle and the file pickers
// here. Intents whose part of the app is not in this build say so on
// standard error and do nothing else.
void run_intent(state::AppContext& context, IntentCode code, std::optional<Anchor> anchor);

// The quit intent: the first call stops the daemon on the background pool
// (its quit preparation shows hidden desktop icons again and saves changed
// settings first) and then ends the UI application on the main thread; later
// calls do nothing.
void quit(state::AppContext& context);

}  // namespace marvokel::intents
