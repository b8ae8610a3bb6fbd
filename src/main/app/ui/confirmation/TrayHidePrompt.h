#pragma once

#include "app/ui/confirmation/ReplyChannel.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::confirmation {

inline constexpr char kTrayHideId[] = "tray-hide-confirmation";

// The prompt of the intent "hide-tray-icon": nothing while it is open;
// otherwise the question in a ConfirmationWindow (registered as the
// confirmation window) and a task awaiting its answer. False when nothing
// opened. Main thread.
bool open_tray_hide_prompt(state::AppContext& context);

// Waits for the prompt's answer (unanswered counts as no), closes the window
// unless the app is quitting, clears the prompt flag, and on yes saves
// general.hideMenuBarIcon = true, re-applies the settings and hides the tray
// icon when a native shell exists.
void await_reply(state::AppContext& context, const ReplyReceiver& receiver);

}  // namespace marvokel::confirmation
