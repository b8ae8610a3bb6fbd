#pragma once

#include "app/capture/CaptureRequest.h"

namespace marvokel::state {
struct AppContext;
}

// The overlay's side of the hand-off to the capture coordinator. UI thread.
namespace marvokel::capture {

// Hands the request to the coordinator on the next turn of the UI loop, so
// that the overlay's own handler has returned first.
void hand_over_area(state::AppContext& context, CaptureRequest request);
void hand_over_window(state::AppContext& context, WindowCaptureRequest request);
// The coordinator's pending editor selection is cancelled.
void cancel_pending_selection(state::AppContext& context);
// The coordinator waits for an editor's selection.
bool selection_pending(state::AppContext& context);

}  // namespace marvokel::capture
