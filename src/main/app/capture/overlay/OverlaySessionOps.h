#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace marvokel::state {
struct AppContext;
}

// The overlay session's windows: which overlay windows are open, which
// frozen-screen generation each holds, and ending the session (the session
// number, the generation owed and the icon hold are SessionState's). UI
// thread only.
namespace marvokel::capture {

class AreaOverlay;

// The overlay windows of the current session, in opening order (gone ones
// left out).
std::vector<AreaOverlay*> session_overlays(const state::AppContext& context);

// Every window of the session watches the recording panel just opened (its
// hint keeps clear of it).
void follow_recording_panel(state::AppContext& context);

// The native window numbers of the session's overlays, `first` first; none
// when one cannot be read.
std::optional<std::vector<std::int64_t>> excluded_window_ids(const state::AppContext& context, AreaOverlay* first);

// Ends the session: the windows close on the next UI turn (parked for
// reuse), the desktop-icon hold goes back and the frozen screen they held is
// released.
void end_session(state::AppContext& context);
// Ends the session closing its windows at once and starts no release;
// answers the generation it held (none when 0).
std::optional<std::uint64_t> take_overlay_session(state::AppContext& context);
// On the window where the user cancels: hidden at once, the others closed,
// the session ended; answers the generation the session held (none for 0).
std::optional<std::uint64_t> cancel_selection(state::AppContext& context, AreaOverlay* window);
// A scroll capture's selection: the session ends, this window stays (hidden,
// open) as the selector the scroll capture owns; the others close. Gives the
// generation the session held.
std::optional<std::uint64_t> keep_for_scroll_capture(state::AppContext& context, AreaOverlay* window);

// Takes one window off the screen for good: hidden at once and deleted on
// the next UI turn; the session forgets it unless it holds a frozen screen,
// whose release stays the session's. Without windows left the session no
// longer counts as active.
void remove_overlay_window(state::AppContext& context, AreaOverlay* window);

// Windows holding a generation up to `generation` stop holding it; the
// release owed for exactly it is cleared.
void forget_window(state::AppContext& context, std::uint64_t generation);

std::uint64_t largest_held_generation(const state::AppContext& context);
// Shows every session window holding `generation`.
void reveal_generation_windows(state::AppContext& context, std::uint64_t generation);

}  // namespace marvokel::capture
