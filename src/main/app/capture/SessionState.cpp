#include "app/capture/SessionState.h"

#include <utility>

#include "app/util/JobPool.h"
#include "app/capture/IconJobs.h"
#include "app/state/AppContext.h"
#include "app/capture/FlowTasks.h"
#include "app/system/memory/IdleReclaim.h"

namespace marvokel::capture {
namespace {

// Releases g in the background, then hands the outcome to `apply` on the UI
// thread (dropped when the context's continuations are gone).
template <typename Apply>
void release_in_background(state::AppContext& context, std::uint64_t g, Apply apply) {
  const auto handles = state::handles(context);
  if (!handles.daemon || !handles.capture_generations) return;
  auto job = util::run_job([client = handles.daemon, generations = handles.capture_generations, g] {
    return generations->release_when_done(*client, g);
  });
  job.then(context.continuations.get(), [&context, g, apply](bool released) { apply(context, g, released); });
}

void clear_owed(state::AppContext& context, std::uint64_t g) {
  auto& session = context.overlay_session;
  if (session.release_owed != g) return;
  session.release_owed.reset();
  memory::schedule_idle_reclaim(context);
}

}  // namespace

std::uint64_t session_number(const state::AppContext& context) { return context.overlay_session.session_number; }

std::uint64_t advance_session_number(state::AppContext& context) {
  auto& session = context.overlay_session;
  // A timer countdown of the ended session captures nothing.
  if (auto completion = std::exchange(session.pending_completion, std::nullopt)) completion->send(false);
  return ++session.session_number;
}

void record_generation(state::AppContext& context, std::uint64_t g) {
  if (g == 0) return;
  auto& owed = context.overlay_session.release_owed;
  owed = owed ? std::max(*owed, g) : g;
}

void forget_owed_generation(state::AppContext& context, std::uint64_t g, std::uint64_t session) {
  if (session_number(context) != session) return;
  clear_owed(context, g);
}

void release_generation_later(state::AppContext& context, std::uint64_t g) {
  if (g == 0) return;
  release_in_background(context, g, [](state::AppContext& ctx, std::uint64_t generation, bool released) {
    if (released) clear_owed(ctx, generation);
  });
}

void retry_release_after_capture(state::AppContext& context, std::uint64_t g) {
  if (g == 0) return;
  release_in_background(context, g, [](state::AppContext& ctx, std::uint64_t generation, bool released) {
    if (ctx.overlay_session.release_owed != generation) return;
    if (released) {
      clear_owed(ctx, generation);
      return;
    }
    notify_flow(ctx, kScreenStillFrozenTitle, kScreenStillFrozenText);
  });
}

void settle_capture_generation(state::AppContext& context, std::optional<std::uint64_t> generation, bool released) {
  if (!generation || context.overlay_session.release_owed != *generation) return;
  if (released)
    clear_owed(context, *generation);
  else
    retry_release_after_capture(context, *generation);
}

std::weak_ptr<intents::DesktopIconHold> icon_hold_of_session(const state::AppContext& context) {
  return context.overlay_session.icon_hold;
}

void store_icon_hold(state::AppContext& context, std::shared_ptr<intents::DesktopIconHold> hold) {
  auto old = std::exchange(context.overlay_session.icon_hold, std::move(hold));
  release_icon_hold(*context.desktop_icons, std::move(old));
}

void give_back_icon_hold(state::AppContext& context, std::weak_ptr<intents::DesktopIconHold> hold) {
  auto& current = context.overlay_session.icon_hold;
  if (!current || current != hold.lock()) return;
  release_icon_hold(*context.desktop_icons, std::exchange(current, nullptr));
}

std::shared_ptr<intents::DesktopIconHold> take_icon_hold(state::AppContext& context) {
  return std::exchange(context.overlay_session.icon_hold, nullptr);
}

}  // namespace marvokel::capture
