#pragma once

#include "app/capture/CaptureRequest.h"

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::capture {

class AreaOverlay;

// A timer selection confirmed on `overlay`: the session's frozen screen is
// released first (confirming again once it is, "Timer Capture Failed" when
// it cannot be); then the request goes to the coordinator with the session
// number and without a frozen frame or generation, and the session's timer
// windows stay open and busy until the timer flow ends the session.
// A second confirm while the release runs does nothing. UI thread.
void confirm_timer_selection(state::AppContext& context, AreaOverlay* overlay, const CaptureArea& area);

}  // namespace marvokel::capture
