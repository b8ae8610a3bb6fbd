#pragma once

#include "app/intents/ShellEvent.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::main {

// Routes one shell event on the main thread.
void handle_app_event(state::AppContext& context, const intents::ShellEvent& event);

// The shell-event task: from now on the queue is drained on the main thread.
void dispatch_app_events(state::AppContext& context);

}  // namespace marvokel::main
