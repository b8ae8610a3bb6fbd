#pragma once

#include "app/capture/overlay/OverlayTypes.h"

namespace marvokel::state {
struct AppContext;
}

// Where every interactive capture begins: the intent dispatcher calls one of
// these; each ends the previous overlay session, decides on freezing and
// desktop icons, and runs a mode flow. UI thread only.
namespace marvokel::capture {

// Area selection for any purpose.
void begin_area_capture(state::AppContext& context, OverlayPurpose purpose);
// Window picking (screenshot or recording).
void begin_window_capture(state::AppContext& context, OverlayPurpose purpose);
// The all-in-one overlay in the remembered mode and target.
void begin_all_in_one_capture(state::AppContext& context);
// A whole display: picked when there are several, else the only one.
void begin_screen_capture(state::AppContext& context);

}  // namespace marvokel::capture
