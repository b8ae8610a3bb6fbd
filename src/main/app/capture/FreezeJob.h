#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QFuture>

#include "app/capture/IconJobs.h"
#include "app/state/AppState.h"

namespace marvokel::state {
struct AppContext;
}

// The freeze step of a capture that freezes the screen, and the task that
// shows its overlay afterwards (or reports why the capture cannot go on).
namespace marvokel::capture {

inline constexpr const char* kCouldNotReleaseFrozenScreen = "Could not release the frozen screen";

struct FreezeJobResult {
  // The freeze's error, or the failed previous release's.
  std::optional<std::string> error;
  // The freeze succeeded, or nothing was left frozen after a failure.
  bool released = false;
  // The hide-icons task's error text, when it sent one.
  std::optional<std::string> hiding_error;
};

// The background freeze job of generation g: waits for its turn (and for
// the icons when `icons_hidden` is given), releases the previous session's
// generation, freezes; a failure releases g again. Starts at once.
QFuture<FreezeJobResult> freeze_screen(std::optional<std::uint64_t> previous_generation, state::Handles services,
                                       std::uint64_t g, IconHiddenReceiver icons_hidden);

// The follow-up of one freezing mode flow, started right after its opener
// made the overlay windows hidden.
struct FreezeFollowUp {
  QFuture<FreezeJobResult> job;
  std::string title;          // the flow's failure title
  std::uint64_t session = 0;  // the overlay session number when the flow ran
  std::uint64_t generation = 0;
  bool opener_succeeded = false;
  // Ends the overlay session at once, closing its windows; answers the
  // generation it held, if any.
  std::function<std::optional<std::uint64_t>()> take_overlay_session;
  // Shows the session's windows that hold the given generation.
  std::function<void(std::uint64_t)> reveal_generation_windows;
};

// Awaits the freeze job on the UI thread; then reveals the overlay, or ends
// the session and shows the flow's title with "Could not release the frozen
// screen" or the hiding error. A freeze that merely failed is logged
// ("[freeze] {}") and the capture goes on over the live screen.
void spawn_freeze_follow_up(state::AppContext& context, FreezeFollowUp follow_up);

}  // namespace marvokel::capture
