#include "app/capture/flows/ModeFlows.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <string>
#include <utility>

#include "app/capture/FlowTasks.h"
#include "app/capture/FreezeJob.h"
#include "app/capture/SessionState.h"
#include "app/capture/overlay/AreaOverlay.h"
#include "app/capture/overlay/OverlayBackdrop.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/capture/overlay/SelectionHandoff.h"
#include "app/config/SettingsStore.h"
#include "app/daemon/DaemonRequests.h"
#include "app/recording/RecordingShell.h"
#include "app/state/AppContext.h"
#include "app/system/Notification.h"
#include "app/util/JobPool.h"

namespace marvokel::capture {

bool freeze_setting(const state::AppContext& context) {
  const auto settings = state::handles(context).settings;
  return settings && settings->store()->snapshot().screenshot.freeze_screen;
}

namespace {

using Flow = std::function<void(state::AppContext&, CaptureModeArgs)>;

// The common skeleton of every mode flow: `flow` is the flow itself, run
// again by the tasks that wait for earlier desktop-icon work.
void run_mode_flow(state::AppContext& context, CaptureModeArgs args, const Opener& opener, const Flow& flow) {
  auto& hider = *context.desktop_icons;
  if (desktop_icons_closing(hider)) return;
  const std::uint64_t number = session_number(context);
  const std::uint64_t previous = args.previous_generation.value_or(0);
  const auto rerun = [&context, args, flow] { flow(context, args); };

  if (!pending_icon_jobs(hider).empty()) {
    record_generation(context, previous);
    return spawn_wait_task(context, number, rerun);
  }
  if (desktop_icons_restore_pending(hider)) {
    record_generation(context, previous);
    return spawn_restore_task(context, number, std::string(args.title), register_icon_job(hider), rerun);
  }
  auto hold = icon_hold_of_session(context);
  const auto services = state::handles(context);
  if (args.freeze_wanted && freeze_setting(context) && services.capture_generations) {
    const std::uint64_t g = services.capture_generations->issue();
    // Nothing the capture is about to change is on screen (an earlier frozen
    // screen, desktop icons being hidden): the overlay's picture of the
    // displays is grabbed now, beside the freeze, instead of after it.
    const bool screen_settled = previous == 0 && !context.overlay_session.release_owed && !args.icons_hidden;
    auto backdrop = screen_settled ? start_backdrop_grab() : std::nullopt;
    record_generation(context, g);
    auto job = freeze_screen(args.previous_generation, services, g, std::move(args.icons_hidden));
    const bool opened = opener(context, true, g);
    spawn_freeze_follow_up(context, {std::move(job), std::string(args.title), number, g, opened,
                                     [&context] { return take_overlay_session(context); },
                                     [&context, backdrop, screen_settled](std::uint64_t generation) {
                                       // Otherwise the frozen screen is what the picture must show.
                                       reveal_with_backdrops(context,
                                                             screen_settled ? backdrop : start_backdrop_grab(),
                                                             generation, session_number(context));
                                     }});
    return;
  }
  args.icons_hidden.reset();
  if (previous != 0) {
    record_generation(context, previous);
    return spawn_release_task(context, {number, previous, std::string(args.title), hold,
                                        [&context, opener] { return opener(context, false, 0); }});
  }
  if (!opener(context, false, 0)) give_back_icon_hold(context, hold);
}

// Displays primary first, then a window on each; counts the windows.
template <typename Builder>
bool open_per_display(Builder&& build) {
  const auto displays = list_displays();
  if (displays.empty()) {
    notification::notify_static("Capture failed", "No display available");
    return false;
  }
  int opened = 0;
  for (const auto& display : displays)
    if (build(display, opened == 0)) ++opened;
  if (opened == 0) {
    notification::notify_static("Capture failed", "Could not open the overlay");
    return false;
  }
  return true;
}

void load_picker_windows(state::AppContext& context, std::vector<QPointer<AreaOverlay>> windows,
                         std::vector<std::uint64_t> counters) {
  const auto client = state::handles(context).daemon;
  const std::uint64_t number = session_number(context);
  util::job_pool()->start([&context, client, number, windows = std::move(windows),
                           counters = std::move(counters)]() mutable {
    auto list = client ? daemon::list_windows(*client) : std::vector<daemon::WindowInfo>{};
    QMetaObject::invokeMethod(
        context.continuations.get(),
        [&context, number, windows = std::move(windows), counters = std::move(counters),
         list = std::move(list)] {
          bool waited = false;
          for (std::size_t i = 0; i < windows.size(); ++i)
            if (windows[i] && windows[i]->take_window_list(list, counters[i])) waited = true;
          if (waited && list.empty() && session_number(context) == number) {
            end_session(context);
            notification::notify_static("No windows found", "The daemon did not report any capturable windows");
          }
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

bool open_all_in_one_overlay(state::AppContext& context, AllInOneMode mode, AllInOneTarget target, bool stay_hidden,
                             std::uint64_t generation) {
  return open_per_display([&](const CaptureDisplay& display, bool activate) {
    return AreaOverlay::open_all_in_one_window(context, display.id, display.bounds, mode, target, generation,
                                               activate, stay_hidden);
  });
}

bool open_area_overlay(state::AppContext& context, OverlayPurpose purpose, bool stay_hidden, std::uint64_t generation) {
  const bool opened = open_per_display([&](const CaptureDisplay& display, bool activate) {
    return AreaOverlay::open_area_window(context, display.id, display.bounds, purpose, generation, activate,
                                         stay_hidden);
  });
  if (!opened && purpose == OverlayPurpose::EditorCapture) {
    QMetaObject::invokeMethod(
        context.continuations.get(), [&context] { cancel_pending_selection(context); }, Qt::QueuedConnection);
  }
  return opened;
}

bool open_window_picker(state::AppContext& context, OverlayPurpose purpose, bool stay_hidden,
                        std::uint64_t generation) {
  std::vector<QPointer<AreaOverlay>> windows;
  std::vector<std::uint64_t> counters;
  const bool opened = open_per_display([&](const CaptureDisplay& display, bool activate) {
    AreaOverlay* overlay = AreaOverlay::open_window_picker_window(context, display.id, display.bounds, purpose,
                                                                  generation, activate, stay_hidden);
    if (!overlay) return false;
    windows.emplace_back(overlay);
    counters.push_back(overlay->window_list_counter());
    return true;
  });
  if (opened) load_picker_windows(context, std::move(windows), std::move(counters));
  return opened;
}

bool open_display_picker(state::AppContext& context, const std::vector<CaptureDisplay>& displays,
                         const CaptureDisplay& fallback, bool stay_hidden, std::uint64_t generation) {
  std::size_t opened = 0;
  for (const auto& display : displays)
    if (AreaOverlay::open_display_picker_window(context, display.id, display.bounds, OverlayPurpose::Screenshot,
                                                generation, opened == 0, stay_hidden))
      ++opened;
  if (opened == displays.size()) return true;
  capture_display_directly(context, fallback, opened > 0);
  return false;
}

void capture_display_directly(state::AppContext& context, const CaptureDisplay& display, bool some_opened) {
  CaptureRequest request;
  request.area = {geometry::round_i32(display.bounds.x()),
                  geometry::round_i32(display.bounds.y()),
                  geometry::round_i32(display.bounds.width()),
                  geometry::round_i32(display.bounds.height()),
                  display.scale,
                  geometry::round_i32(display.bounds.x()),
                  geometry::round_i32(display.bounds.y()),
                  display.id};
  const auto services = state::handles(context);
  if (freeze_setting(context) && services.capture_generations)
    request.frozen_frame = services.capture_generations->reserve();
  if (some_opened) {
    // Its windows were opened for nothing: close them, release what they held.
    if (const auto generation = take_overlay_session(context)) {
      record_generation(context, *generation);
      release_generation_later(context, *generation);
    }
  }
  hand_over_area(context, std::move(request));
}

void start_capture_mode(state::AppContext& context, CaptureModeArgs args, AllInOneMode mode, AllInOneTarget target) {
  run_mode_flow(
      context, args,
      [mode, target](state::AppContext& c, bool stay_hidden, std::uint64_t generation) {
        return open_all_in_one_overlay(c, mode, target, stay_hidden, generation);
      },
      [mode, target](state::AppContext& c, CaptureModeArgs a) { start_capture_mode(c, std::move(a), mode, target); });
}

void start_display_pick_mode(state::AppContext& context, CaptureModeArgs args, std::vector<CaptureDisplay> displays,
                             CaptureDisplay fallback) {
  run_mode_flow(
      context, args,
      [displays, fallback](state::AppContext& c, bool stay_hidden, std::uint64_t generation) {
        return open_display_picker(c, displays, fallback, stay_hidden, generation);
      },
      [displays, fallback](state::AppContext& c, CaptureModeArgs a) {
        start_display_pick_mode(c, std::move(a), displays, fallback);
      });
}

void start_recording_display_pick_mode(state::AppContext& context, CaptureModeArgs args,
                                       std::vector<CaptureDisplay> displays) {
  run_mode_flow(
      context, args,
      [displays](state::AppContext& c, bool stay_hidden, std::uint64_t generation) {
        std::size_t opened = 0;
        for (const auto& display : displays)
          if (AreaOverlay::open_display_picker_window(c, display.id, display.bounds, OverlayPurpose::Recording,
                                                      generation, opened == 0, stay_hidden))
            ++opened;
        if (opened == displays.size()) return true;
        (void)take_overlay_session(c);
        QMetaObject::invokeMethod(
            c.continuations.get(), [&c, fallback = displays.front()] { open_display_recording_panel(c, fallback); },
            Qt::QueuedConnection);
        return false;
      },
      [displays](state::AppContext& c, CaptureModeArgs a) { start_recording_display_pick_mode(c, std::move(a), displays); });
}

bool open_display_recording_panel(state::AppContext& context, const CaptureDisplay& display) {
  recording::open_display_recording_panel(context, display.bounds, display.id);
  return true;
}

void start_display_recording_mode(state::AppContext& context, CaptureModeArgs args, CaptureDisplay display) {
  args.freeze_wanted = false;
  run_mode_flow(
      context, args,
      [display](state::AppContext& c, bool, std::uint64_t) { return open_display_recording_panel(c, display); },
      [display](state::AppContext& c, CaptureModeArgs a) { start_display_recording_mode(c, std::move(a), display); });
}

void start_area_mode(state::AppContext& context, CaptureModeArgs args, OverlayPurpose purpose) {
  run_mode_flow(
      context, args,
      [purpose](state::AppContext& c, bool stay_hidden, std::uint64_t generation) {
        return open_area_overlay(c, purpose, stay_hidden, generation);
      },
      [purpose](state::AppContext& c, CaptureModeArgs a) { start_area_mode(c, std::move(a), purpose); });
}

void start_window_pick_mode(state::AppContext& context, CaptureModeArgs args, OverlayPurpose purpose) {
  run_mode_flow(
      context, args,
      [purpose](state::AppContext& c, bool stay_hidden, std::uint64_t generation) {
        return open_window_picker(c, purpose, stay_hidden, generation);
      },
      [purpose](state::AppContext& c, CaptureModeArgs a) { start_window_pick_mode(c, std::move(a), purpose); });
}

void capture_single_display(state::AppContext& context, std::optional<std::uint64_t> previous,
                            const CaptureDisplay& display) {
  const std::uint64_t number = session_number(context);
  if (previous.value_or(0) != 0) {
    record_generation(context, *previous);
    spawn_release_task(context, {number, *previous, "Capture Failed", {}, [&context, display] {
                                   capture_display_directly(context, display, false);
                                   return true;
                                 }});
    return;
  }
  QMetaObject::invokeMethod(
      context.continuations.get(),
      [&context, number, display] {
        if (session_number(context) == number) capture_display_directly(context, display, false);
      },
      Qt::QueuedConnection);
}

}  // namespace marvokel::capture
