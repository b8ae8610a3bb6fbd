#pragma once

#include <optional>

#include "app/intents/ShellEvent.h"
#include "app/windows/tray_menu/TrayMenuWindow.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::tray_menu {

// A click on the tray icon (or the preview switch, without an anchor): stops
// a running recording; otherwise closes an open tray menu or opens one under
// the icon. A click right after the menu lost the focus does nothing (that
// click is what took the focus). Main thread only.
void open_tray_menu(const std::optional<intents::Anchor>& anchor, state::AppContext& context,
                    const TrayMenuTimings& timings = {});

// Whether the intent of a row closes the menu at once and runs after it is
// gone (captures and recordings, so the menu is not in the picture).
bool runs_after_close(intents::IntentCode intent);

}  // namespace marvokel::tray_menu
