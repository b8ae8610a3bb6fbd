#include "app/capture/FreezeJob.h"

#include "app/util/JobPool.h"
#include "app/capture/Coordinator.h"
#include "app/capture/FreezeRequests.h"
#include "app/capture/SessionState.h"
#include "app/state/AppContext.h"
#include "app/capture/FlowTasks.h"
#include "common/log/Log.h"

namespace marvokel::capture {

QFuture<FreezeJobResult> freeze_screen(std::optional<std::uint64_t> previous_generation, state::Handles services,
                                       std::uint64_t g, IconHiddenReceiver icons_hidden) {
  return util::run_job([previous_generation, services = std::move(services), g,
                    icons_hidden = std::move(icons_hidden)]() mutable {
    auto& generations = *services.capture_generations;
    auto& client = *services.daemon;
    generations.wait_turn(g);

    FreezeJobResult result;
    std::optional<std::string> hiding_error;
    if (icons_hidden) {
      // A closed channel without a message lets the freeze go on.
      auto message = icons_hidden->recv();
      if (message && *message) hiding_error = **message;
      icons_hidden.reset();
    }

    auto freeze = generations.lock_freeze();
    bool attempt_failed = false;
    if (previous_generation && !generations.release_generation(client, *previous_generation)) {
      result.error = kCouldNotReleaseFrozenScreen;
      result.released = false;
      attempt_failed = true;
    } else {
      if (!hiding_error) {
        result.error = freeze_request(client);
        if (!result.error) result.released = true;
      } else {
        result.error = hiding_error;
      }
      if (result.error) {
        attempt_failed = true;
        result.released = generations.release_generation(client, g);
      }
    }
    generations.finish_freeze(g, attempt_failed);
    result.hiding_error = std::move(hiding_error);
    return result;
  });
}

void spawn_freeze_follow_up(state::AppContext& context, FreezeFollowUp follow_up) {
  QFuture<FreezeJobResult> job = follow_up.job;
  job.then(context.continuations.get(), [&context, follow_up = std::move(follow_up)](FreezeJobResult result) {
    const std::uint64_t g = follow_up.generation;
    std::optional<std::string> message;
    if (!result.released)
      message = kCouldNotReleaseFrozenScreen;
    else if (result.hiding_error)
      message = result.hiding_error;

    if (message) {
      if (session_number(context) != follow_up.session) return;  // a newer capture started
      std::optional<std::uint64_t> held;
      if (follow_up.take_overlay_session) held = follow_up.take_overlay_session();
      record_generation(context, held.value_or(g));
      if (auto* coordinator = find_coordinator(context)) coordinator->cancel_pending_selection();
      notify_flow(context, follow_up.title, *message);
      return;
    }
    if (result.error) log::error("freeze", "{}", *result.error);

    if (follow_up.opener_succeeded) {
      forget_owed_generation(context, g, follow_up.session);  // the windows hold g themselves
      if (follow_up.reveal_generation_windows) follow_up.reveal_generation_windows(g);
      return;
    }
    if (session_number(context) == follow_up.session) release_icon_hold(*context.desktop_icons, take_icon_hold(context));
    const auto handles = state::handles(context);
    if (!handles.daemon || !handles.capture_generations) return;
    util::run_job([client = handles.daemon, generations = handles.capture_generations, g] {
      return generations->release_when_done(*client, g);
    }).then(context.continuations.get(), [&context, g, session = follow_up.session](bool released) {
      if (released) forget_owed_generation(context, g, session);
    });
  });
}

}  // namespace marvokel::capture
