#pragma once

#include <optional>

#include "app/intents/ShellEvent.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::history_window {

struct HistoryServices;

// The history window's services in the running app: the config folder, the
// settings, the theme, notifications, the file manager and the intents.
HistoryServices history_services(state::AppContext& context);

// The "history" intent: opens the history window below the anchor (the tray
// icon), or closes it when it is open.
void open_history(state::AppContext& context, std::optional<intents::Anchor> anchor);

}  // namespace marvokel::history_window
