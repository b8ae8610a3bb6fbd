#pragma once

#include <cstdint>

namespace marvokel::state {
struct AppContext;
}

namespace marvokel::capture {

// When `session` is still the overlay session's number: drops the session's
// pending countdown completion (so nothing more is sent through it), ends
// the overlay session and answers true; otherwise false. UI thread.
bool finish_timer_session(state::AppContext& context, std::uint64_t session);

}  // namespace marvokel::capture
