#include "app/capture/FlowTasks.h"

#include "app/util/JobPool.h"
#include "app/capture/Coordinator.h"
#include "app/capture/FreezeJob.h"
#include "app/capture/SessionState.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"

namespace marvokel::capture {
namespace {

bool still_current(state::AppContext& context, std::uint64_t session) {
  return session_number(context) == session && !desktop_icons_closing(*context.desktop_icons);
}

void cancel_pending_selection(state::AppContext& context) {
  if (auto* coordinator = find_coordinator(context)) coordinator->cancel_pending_selection();
}

}  // namespace

void notify_flow(state::AppContext& context, const std::string& title, const std::string& body) {
  if (auto* coordinator = find_coordinator(context)) return coordinator->notify(title, body);
  notification::notify_owned(title, body);
}

void spawn_hide_icons_task(state::AppContext& context, HideIconsTask task) {
  auto shared = std::make_shared<HideIconsTask>(std::move(task));
  const auto handles = state::handles(context);
  if (!still_current(context, shared->session) || !handles.daemon || !handles.settings) {
    shared->icon_job.reset();
    shared->icons_hidden.reset();  // a waiting freeze goes on
    return;
  }
  auto hider = context.desktop_icons;
  const state::Permissions* permissions = context.permissions.get();
  util::run_job([hider, client = handles.daemon, settings = handles.settings, permissions] {
    return intents::set_desktop_icons_hidden(hider, client, *settings->store(), *permissions);
  }).then(context.continuations.get(), [&context, shared](intents::DesktopIconsHidden hidden) {
    HideIconsTask& t = *shared;
    if (!still_current(context, t.session)) {
      // Given back on the pool, then the job ends.
      auto hold = hidden ? *hidden : nullptr;
      util::run_job([hold = std::move(hold), job = std::move(t.icon_job)]() mutable {
        hold.reset();
        if (job) job->finish();
      });
      t.icons_hidden.reset();
      return;
    }
    if (!hidden) {
      if (t.previous_generation) release_generation_later(context, *t.previous_generation);
      if (!t.icons_hidden) notify_flow(context, t.title, hidden.error());
    } else {
      if (*hidden) store_icon_hold(context, *hidden);
      if (!t.flow_started && t.start_flow) t.start_flow();
    }
    if (t.icon_job) t.icon_job->finish();
    t.icon_job.reset();
    if (t.icons_hidden) {
      t.icons_hidden->send(hidden ? IconHiddenMessage{} : IconHiddenMessage{hidden.error()});
      t.icons_hidden.reset();
    }
  });
}

void spawn_wait_task(state::AppContext& context, std::uint64_t session, std::function<void()> rerun_flow) {
  auto jobs = pending_icon_jobs(*context.desktop_icons);
  util::run_job([jobs = std::move(jobs)] {
    for (const auto& job : jobs) job->wait();
  }).then(context.continuations.get(), [&context, session, rerun_flow = std::move(rerun_flow)] {
    if (still_current(context, session) && rerun_flow) rerun_flow();
  });
}

void spawn_restore_task(state::AppContext& context, std::uint64_t session, std::string title, IconJob icon_job,
                        std::function<void()> rerun_flow) {
  const auto handles = state::handles(context);
  auto hider = context.desktop_icons;
  util::run_job([hider, client = handles.daemon] {
    if (!client) return false;
    return intents::restore_desktop_icons_if_unheld(*hider, *client);
  }).then(context.continuations.get(), [&context, session, title = std::move(title), icon_job,
                                        rerun_flow = std::move(rerun_flow)](bool restored) {
    if (still_current(context, session)) {
      if (restored) {
        if (rerun_flow) rerun_flow();
      } else {
        cancel_pending_selection(context);
        notify_flow(context, title, intents::kCouldNotRestoreDesktopIcons);
      }
    }
    if (icon_job) icon_job->finish();
  });
}

void spawn_release_task(state::AppContext& context, ReleaseTask task) {
  const auto handles = state::handles(context);
  if (!handles.daemon || !handles.capture_generations) return;
  const std::uint64_t g = task.previous_generation;
  util::run_job([client = handles.daemon, generations = handles.capture_generations, g] {
    return generations->release_when_done(*client, g);
  }).then(context.continuations.get(), [&context, task = std::move(task)](bool released) {
    if (session_number(context) != task.session) return;
    if (!released) {
      give_back_icon_hold(context, task.hold);
      cancel_pending_selection(context);
      notify_flow(context, task.title, kCouldNotReleaseFrozenScreen);
      return;
    }
    forget_owed_generation(context, task.previous_generation, task.session);
    const bool opened = task.open && task.open();
    if (!opened) give_back_icon_hold(context, task.hold);
  });
}

}  // namespace marvokel::capture
