#include "app/capture/flows/CaptureEntries.h"

#include <QMetaObject>
#include <QThreadPool>

#include <functional>
#include <utility>

#include "app/capture/flows/FlowTasks.h"
#include "app/capture/flows/ModeFlows.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/capture/overlay/SelectionHandoff.h"
#include "app/config/SettingsStore.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"

namespace marvokel::capture {
namespace {

using Flow = std::function<void(state::AppContext&, CaptureModeArgs)>;

bool hider_closing(const state::AppContext& context) { return context.desktop_icons->disabled(); }

bool desktop_icons_to_hide(state::AppContext& context) {
  const auto settings = state::handles(context).settings;
  return settings && context.permissions &&
         intents::desktop_icons_wanted(*settings->store(), *context.permissions);
}

// Hides the desktop icons in the background, then runs the flow with the
// session holding them; a failure is the flow's notification instead.
void hide_icons_then(state::AppContext& context, CaptureModeArgs args, Flow flow) {
  const auto number = session_number(context);
  if (args.previous_generation.value_or(0) != 0) record_generation(context, *args.previous_generation);
  auto job = context.desktop_icons->register_job();
  auto handles = state::handles(context);
  auto hider = context.desktop_icons;
  const state::Permissions& permissions = *context.permissions;
  QThreadPool::globalInstance()->start([&context, handles, hider, &permissions, job, number, args,
                                        flow = std::move(flow)]() mutable {
    auto hidden = intents::set_desktop_icons_hidden(hider, handles.daemon, *handles.settings->store(), permissions);
    QMetaObject::invokeMethod(
        context.continuations.get(),
        [&context, job, number, args, flow = std::move(flow), hidden = std::move(hidden)]() mutable {
          if (session_number(context) != number || hider_closing(context)) {
            // The hold goes with `hidden`, in the background: showing is a daemon request.
            QThreadPool::globalInstance()->start([hidden = std::move(hidden), job]() mutable {
              hidden = nullptr;
              job->finish();
            });
            return;
          }
          if (!hidden) {
            job->finish();
            if (args.previous_generation.value_or(0) != 0) release_generation_later(context, *args.previous_generation);
            notification::notify_static(args.title, hidden.error());
            return;
          }
          context.overlay_session.desktop_icon_hold = std::move(*hidden);
          job->finish();
          flow(context, args);
        },
        Qt::QueuedConnection);
  });
}

// What the area, all-in-one and screen entries decide before their flow.
void run_with_icons(state::AppContext& context, CaptureModeArgs args, Flow flow) {
  if (!desktop_icons_to_hide(context)) return flow(context, args);
  hide_icons_then(context, args, std::move(flow));
}

CaptureModeArgs args_for(std::optional<std::uint64_t> previous, OverlayPurpose purpose) {
  return {previous, freeze_wanted(purpose), failure_title(purpose)};
}

}  // namespace

void begin_area_capture(state::AppContext& context, OverlayPurpose purpose) {
  if (hider_closing(context)) return;
  if (purpose != OverlayPurpose::Editor && selection_pending(context)) return;
  const auto previous = take_overlay_session(context);
  const CaptureModeArgs args = args_for(previous, purpose);
  const auto flow = [purpose](state::AppContext& c, CaptureModeArgs a) { start_area_mode(c, a, purpose); };
  if (static_cast<std::uint8_t>(purpose) > 4) return flow(context, args);
  run_with_icons(context, args, flow);
}

void begin_window_capture(state::AppContext& context, OverlayPurpose purpose) {
  if (hider_closing(context) || selection_pending(context)) return;
  const auto previous = take_overlay_session(context);
  const bool recording = purpose == OverlayPurpose::Recording;
  start_window_pick_mode(context, {previous, purpose == OverlayPurpose::Screenshot,
                                   recording ? "Recording failed" : "Capture Failed"},
                         purpose);
}

void begin_all_in_one_capture(state::AppContext& context) {
  if (hider_closing(context) || selection_pending(context)) return;
  const auto settings = state::handles(context).settings;
  const auto all_in_one = settings ? settings->store()->snapshot().all_in_one : config::AllInOneConfig{};
  AllInOneMode mode = AllInOneMode::Screenshot;
  AllInOneTarget target = AllInOneTarget::Area;
  if (all_in_one.remember_choices) {
    const bool record = config::all_in_one_mode_from_str(all_in_one.last_mode) == config::AllInOneMode::Record;
    mode = record ? AllInOneMode::Record : AllInOneMode::Screenshot;
    const auto text = record ? all_in_one.last_targets.record : all_in_one.last_targets.screenshot;
    switch (config::capture_target_from_str(text)) {
      case config::CaptureTarget::Window: target = AllInOneTarget::Window; break;
      case config::CaptureTarget::Screen: target = AllInOneTarget::Screen; break;
      case config::CaptureTarget::Area: break;
    }
  }
  const auto previous = take_overlay_session(context);
  const CaptureModeArgs args{previous, true, mode == AllInOneMode::Record ? "Recording failed" : "Capture Failed"};
  run_with_icons(context, args, [mode, target](state::AppContext& c, CaptureModeArgs a) {
    start_capture_mode(c, a, mode, target);
  });
}

void begin_screen_capture(state::AppContext& context) {
  if (hider_closing(context) || selection_pending(context)) return;
  auto displays = list_displays();
  if (displays.empty()) {
    notification::notify_static("Capture failed", "No display available");
    return;
  }
  const auto previous = take_overlay_session(context);
  if (displays.size() == 1) return capture_single_display(context, previous, displays.front());
  const CaptureDisplay fallback = displays.front();
  run_with_icons(context, {previous, true, "Capture Failed"},
                 [displays = std::move(displays), fallback](state::AppContext& c, CaptureModeArgs a) {
                   start_display_pick_mode(c, a, displays, fallback);
                 });
}

}  // namespace marvokel::capture
