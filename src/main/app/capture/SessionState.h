#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace marvokel::intents {
class DesktopIconHold;
}
namespace marvokel::state {
struct AppContext;
}

// What the capture flows keep in the overlay session besides its windows:
// the session number, the generation still owed a release and the desktop-
// icon hold. UI thread only; the releases run on the background pool and
// only their results come back here.
namespace marvokel::capture {

inline constexpr const char* kScreenStillFrozenTitle = "Screen still frozen";
inline constexpr const char* kScreenStillFrozenText =
    "The frozen screen could not be released. The next capture will retry before opening.";

// The current overlay session number.
std::uint64_t session_number(const state::AppContext& context);
// Starts a new session number (the session's windows were taken); returns it.
std::uint64_t advance_session_number(state::AppContext& context);

// Records g as the generation owed a release; the larger one wins, 0 is ignored.
void record_generation(state::AppContext& context, std::uint64_t g);
// When the session is still `session` and exactly g is owed: clears it and
// schedules an idle memory reclaim.
void forget_owed_generation(state::AppContext& context, std::uint64_t g, std::uint64_t session);
// The frozen-screen release task: releases g on the background pool (for g
// above 0); on success clears the owed generation when it is exactly g. A
// failure stays owed, silently.
void release_generation_later(state::AppContext& context, std::uint64_t g);
// After a capture whose own release of g failed and g is still owed: the
// same release; a failure now shows "Screen still frozen".
void retry_release_after_capture(state::AppContext& context, std::uint64_t g);
// A capture job is over: when it released its generation, forget that it is
// owed; when it did not and it is still owed, retry the release.
void settle_capture_generation(state::AppContext& context, std::optional<std::uint64_t> generation, bool released);

// A weak reference to the session's desktop-icon hold (empty when none).
std::weak_ptr<intents::DesktopIconHold> icon_hold_of_session(const state::AppContext& context);
// Replaces the session's hold; the old one is given back.
void store_icon_hold(state::AppContext& context, std::shared_ptr<intents::DesktopIconHold> hold);
// Takes the session's hold out and gives it back, when it is still `hold`.
void give_back_icon_hold(state::AppContext& context, std::weak_ptr<intents::DesktopIconHold> hold);
// Takes the session's hold out (for a request that carries it on).
std::shared_ptr<intents::DesktopIconHold> take_icon_hold(state::AppContext& context);

}  // namespace marvokel::capture
