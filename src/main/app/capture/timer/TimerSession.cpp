#include "app/capture/timer/TimerSession.h"

#include "app/capture/SessionState.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/state/AppContext.h"

namespace marvokel::capture {

bool finish_timer_session(state::AppContext& context, std::uint64_t session) {
  if (session_number(context) != session) return false;
  context.overlay_session.pending_completion.reset();
  end_session(context);
  return true;
}

}  // namespace marvokel::capture
