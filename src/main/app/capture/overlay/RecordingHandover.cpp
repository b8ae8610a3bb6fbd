#include "app/capture/overlay/RecordingHandover.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

#include "app/util/JobPool.h"
#include "app/capture/FlowTasks.h"
#include "app/capture/FreezeJob.h"
#include "app/capture/IconJobs.h"
#include "app/capture/SessionState.h"
#include "app/capture/overlay/AreaOverlay.h"
#include "app/capture/overlay/OverlaySessionOps.h"
#include "app/intents/DesktopIconHider.h"
#include "app/state/AppContext.h"
#include "app/windows/registry/WindowRegistry.h"

namespace marvokel::capture {
namespace {

inline constexpr const char* kRecordingFailed = "Recording failed";

enum class Handover : std::uint8_t { Done, IconsNotRestored, FreezeNotReleased };

// Gives the hold back and releases the frozen screen up to `generation`;
// blocking, on the capture pool.
Handover settle_before_recording(std::shared_ptr<intents::DesktopIconHold> hold,
                                 std::shared_ptr<intents::DesktopIconHider> hider,
                                 std::shared_ptr<daemon::DaemonClient> client,
                                 std::shared_ptr<CaptureGenerations> generations, std::uint64_t generation) {
  if (hold) {
    hold.reset();  // the last copy: the icons are shown again by a pending job
    hider->wait_for_pending_jobs();
    if (desktop_icons_restore_pending(*hider)) return Handover::IconsNotRestored;
  }
  if (generation != 0 && !(client && generations && generations->release_when_done(*client, generation)))
    return Handover::FreezeNotReleased;
  return Handover::Done;
}

// While set, the overlay ignores presses; cleared only if it is still ours.
// An open recording panel keeps Start disabled meanwhile, so it is drawn
// again at both ends.
std::shared_ptr<const bool> mark_request_in_flight(state::AppContext& context) {
  auto marker = std::make_shared<const bool>(true);
  context.overlay_session.request_in_flight = marker;
  registry::refresh_recording_control();
  return marker;
}

void clear_request_in_flight(state::AppContext& context, const std::shared_ptr<const bool>& marker) {
  if (context.overlay_session.request_in_flight != marker) return;
  context.overlay_session.request_in_flight.reset();
  registry::refresh_recording_control();
}

void open_and_front(state::AppContext& context, const recording::PanelTarget& target) {
  recording::RecordingControl::open_panel(context, target);
  follow_recording_panel(context);
  registry::focus_window(registry::WindowKind::RecordingControl);
}

}  // namespace

void start_recording_handover(state::AppContext& context, AreaOverlay* overlay, recording::PanelTarget target) {
  QMetaObject::invokeMethod(
      context.continuations.get(),
      [&context, view = QPointer<AreaOverlay>(overlay), target = std::move(target)] {
        const std::uint64_t session = session_number(context);
        const std::uint64_t generation = largest_held_generation(context);
        const auto handles = state::handles(context);
        auto marker = mark_request_in_flight(context);
        util::run_job([hold = take_icon_hold(context), hider = context.desktop_icons, client = handles.daemon,
                   generations = handles.capture_generations, generation]() mutable {
          return settle_before_recording(std::move(hold), std::move(hider), std::move(client),
                                         std::move(generations), generation);
        }).then(context.continuations.get(), [&context, view, target, session, generation, marker](Handover outcome) {
          clear_request_in_flight(context, marker);
          if (session_number(context) != session || desktop_icons_closing(*context.desktop_icons)) return;
          if (outcome != Handover::Done) {
            end_session(context);
            notify_flow(context, kRecordingFailed,
                        outcome == Handover::IconsNotRestored ? intents::kCouldNotRestoreDesktopIcons
                                                              : kCouldNotReleaseFrozenScreen);
            return;
          }
          forget_window(context, generation);
          open_and_front(context, target);
          if (view) view->set_busy(false);
        });
      },
      Qt::QueuedConnection);
}

void open_window_recording_panel(state::AppContext& context, recording::PanelTarget target) {
  const std::uint64_t generation = largest_held_generation(context);
  if (generation == 0) {
    recording::RecordingControl::open_panel(context, target);
    return follow_recording_panel(context);
  }
  const std::uint64_t session = session_number(context);
  const auto handles = state::handles(context);
  auto marker = mark_request_in_flight(context);
  util::run_job([client = handles.daemon, generations = handles.capture_generations, generation] {
    return settle_before_recording(nullptr, nullptr, client, generations, generation);
  }).then(context.continuations.get(), [&context, target = std::move(target), session, generation, marker](Handover outcome) {
    clear_request_in_flight(context, marker);
    if (session_number(context) != session) {
      registry::focus_window(registry::WindowKind::RecordingControl);
      return;
    }
    if (outcome != Handover::Done) {
      notify_flow(context, kRecordingFailed, kCouldNotReleaseFrozenScreen);
      return;
    }
    forget_window(context, generation);
    open_and_front(context, target);
  });
}

}  // namespace marvokel::capture
