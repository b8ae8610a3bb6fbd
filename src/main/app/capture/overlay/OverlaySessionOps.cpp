#include "app/capture/overlay/OverlaySessionOps.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <string_view>

#include "app/capture/IconJobs.h"
#include "app/capture/SessionState.h"
#include "app/capture/overlay/AreaOverlay.h"
#include "app/state/AppContext.h"
#include "app/system/memory/IdleReclaim.h"
#include "app/system/native/NativeWindow.h"
#include "app/system/native/Screens.h"
#include "app/system/native/WindowNumber.h"
#include "common/log/Log.h"

namespace marvokel::capture {
namespace {

AreaOverlay* overlay_of(const QPointer<QWidget>& window) { return qobject_cast<AreaOverlay*>(window.data()); }

AreaOverlay* take_prewarmed(state::AppContext& context, std::uint32_t display_id, bool& found) {
  auto& prewarmed = context.overlay_session.prewarmed_windows;
  found = false;
  for (auto it = prewarmed.begin(); it != prewarmed.end(); ++it) {
    AreaOverlay* overlay = overlay_of(*it);
    if (!overlay || overlay->display_id() != display_id) continue;
    found = true;
    *it = std::move(prewarmed.back());  // the order of the list is not kept
    prewarmed.pop_back();
    return overlay;
  }
  // A prewarmed entry whose window is gone or is no overlay: a failed reuse.
  return nullptr;
}

bool has_prewarmed(const state::AppContext& context, std::uint32_t display_id) {
  return std::ranges::any_of(context.overlay_session.prewarmed_windows, [display_id](const auto& window) {
    const AreaOverlay* overlay = overlay_of(window);
    return overlay && overlay->display_id() == display_id;
  });
}

AreaOverlay* build_window(state::AppContext& context, const OverlaySetup& setup, std::uint64_t generation,
                          bool activate, bool stay_hidden, std::string_view label) {
  bool found = false;
  AreaOverlay* overlay = take_prewarmed(context, setup.display_id, found);
  if (overlay) {
    overlay->rebuild(setup);
    overlay->setGeometry(setup.bounds.toAlignedRect());
  } else {
    overlay = new AreaOverlay(context, setup);
    overlay->setGeometry(setup.bounds.toAlignedRect());
    overlay->winId();  // the native window exists from here on
    if (!native::window_number_of(overlay)) {
      log::error("overlay", "failed to position {}", label);
      overlay->deleteLater();
      return nullptr;
    }
  }
  auto& session = context.overlay_session;
  session.windows.push_back({setup.display_id, QPointer<QWidget>(overlay), generation, activate});
  session.active = true;
  if (!stay_hidden) overlay->show_overlay(activate);
  return overlay;
}

// The session's windows taken for closing, and the generation they held.
struct TakenSession {
  std::vector<OverlayWindowEntry> windows;
  std::uint64_t generation = 0;
};

TakenSession take_session(state::AppContext& context) {
  auto& session = context.overlay_session;
  advance_session_number(context);
  session.timer_handoff.reset();
  TakenSession taken;
  taken.windows = std::exchange(session.windows, {});
  session.active = false;
  release_icon_hold(*context.desktop_icons, take_icon_hold(context));
  for (const auto& entry : taken.windows) taken.generation = std::max(taken.generation, entry.generation);
  return taken;
}

void close_windows(state::AppContext& context, const std::vector<OverlayWindowEntry>& windows) {
  bool parked = false;
  for (const auto& entry : windows) {
    AreaOverlay* overlay = overlay_of(entry.window);
    if (!overlay) continue;
    if (has_prewarmed(context, overlay->display_id())) {
      overlay->park();
      overlay->deleteLater();
      continue;
    }
    overlay->park();
    context.overlay_session.prewarmed_windows.emplace_back(overlay);
    parked = true;
  }
  if (parked) memory::schedule_idle_reclaim(context);
}

std::uint64_t end_taken_session(state::AppContext& context, TakenSession taken) {
  auto& session = context.overlay_session;
  const std::uint64_t generation = std::max(taken.generation, session.release_owed.value_or(0));
  if (generation != 0) record_generation(context, generation);
  QMetaObject::invokeMethod(
      context.continuations.get(),
      [&context, windows = std::move(taken.windows)] { close_windows(context, windows); }, Qt::QueuedConnection);
  release_generation_later(context, generation);
  return generation;
}

OverlaySetup setup_for(std::uint32_t display_id, const QRectF& bounds, OverlayPurpose purpose) {
  OverlaySetup setup;
  setup.display_id = display_id;
  setup.bounds = bounds;
  setup.purpose = purpose;
  for (const auto& display : native::displays())
    if (display.id == display_id) setup.scale = native::display_scale(display);
  return setup;
}

}  // namespace

bool AreaOverlay::open_area_window(state::AppContext& context, std::uint32_t display_id, const QRectF& bounds,
                                   OverlayPurpose purpose, std::uint64_t generation, bool activate, bool stay_hidden) {
  return build_window(context, setup_for(display_id, bounds, purpose), generation, activate, stay_hidden,
                      "the area overlay") != nullptr;
}

bool AreaOverlay::open_display_picker_window(state::AppContext& context, std::uint32_t display_id,
                                             const QRectF& bounds, OverlayPurpose purpose, std::uint64_t generation,
                                             bool activate, bool stay_hidden) {
  OverlaySetup setup = setup_for(display_id, bounds, purpose);
  setup.pick = OverlayPick::Display;
  return build_window(context, setup, generation, activate, stay_hidden, "the display picker") != nullptr;
}

bool AreaOverlay::open_all_in_one_window(state::AppContext& context, std::uint32_t display_id, const QRectF& bounds,
                                         AllInOneMode mode, AllInOneTarget target, std::uint64_t generation,
                                         bool activate, bool stay_hidden) {
  OverlaySetup setup = setup_for(display_id, bounds, purpose_of_mode(mode));
  setup.mode = mode;
  setup.target = mode == AllInOneMode::Text ? AllInOneTarget::Area : target;
  // The first display's window has the window list at hand whatever its target.
  setup.list_windows_when_shown = activate;
  return build_window(context, setup, generation, activate, stay_hidden, "the all-in-one overlay") != nullptr;
}

AreaOverlay* AreaOverlay::open_window_picker_window(state::AppContext& context, std::uint32_t display_id,
                                                    const QRectF& bounds, OverlayPurpose purpose,
                                                    std::uint64_t generation, bool activate, bool stay_hidden) {
  OverlaySetup setup = setup_for(display_id, bounds, purpose);
  setup.pick = OverlayPick::Window;
  return build_window(context, setup, generation, activate, stay_hidden, "the window picker");
}

void AreaOverlay::open_prewarmed_window(state::AppContext& context) {
  for (const auto& display : native::displays()) {
    if (has_prewarmed(context, display.id)) continue;
    auto* overlay = new AreaOverlay(context, setup_for(display.id, native::display_bounds(display),
                                                       OverlayPurpose::Screenshot));
    overlay->park();
    overlay->winId();
    if (!native::window_number_of(overlay)) {
      log::debug("overlay", "failed to position the prewarmed area overlay");
      overlay->deleteLater();
      continue;
    }
    context.overlay_session.prewarmed_windows.emplace_back(overlay);
  }
}

std::vector<AreaOverlay*> session_overlays(const state::AppContext& context) {
  std::vector<AreaOverlay*> overlays;
  for (const auto& entry : context.overlay_session.windows)
    if (AreaOverlay* overlay = overlay_of(entry.window)) overlays.push_back(overlay);
  return overlays;
}

void follow_recording_panel(state::AppContext& context) {
  for (AreaOverlay* overlay : session_overlays(context)) overlay->follow_recording_panel();
}

std::optional<std::vector<std::int64_t>> excluded_window_ids(const state::AppContext& context, AreaOverlay* first) {
  std::vector<std::int64_t> ids;
  const auto number = native::window_number_of(first);
  if (!number) return std::nullopt;
  ids.push_back(*number);
  for (const auto& entry : context.overlay_session.windows) {
    if (entry.window == first) continue;
    const auto other = native::window_number_of(entry.window.data());
    if (!other) return std::nullopt;
    ids.push_back(*other);
  }
  return ids;
}

void end_session(state::AppContext& context) { end_taken_session(context, take_session(context)); }

std::optional<std::uint64_t> take_overlay_session(state::AppContext& context) {
  TakenSession taken = take_session(context);
  close_windows(context, taken.windows);
  if (taken.generation == 0) return std::nullopt;
  return taken.generation;
}

std::optional<std::uint64_t> cancel_selection(state::AppContext& context, AreaOverlay* window) {
  if (window) native::hide_window(window);
  const std::uint64_t generation = end_taken_session(context, take_session(context));
  if (generation == 0) return std::nullopt;
  return generation;
}


std::optional<std::uint64_t> keep_for_scroll_capture(state::AppContext& context, AreaOverlay* window) {
  native::hide_window(window);
  TakenSession taken = take_session(context);
  std::erase_if(taken.windows, [window](const OverlayWindowEntry& entry) { return entry.window == window; });
  close_windows(context, taken.windows);
  if (taken.generation == 0) return std::nullopt;
  return taken.generation;
}

void remove_overlay_window(state::AppContext& context, AreaOverlay* window) {
  if (!window) return;
  native::hide_window(window);
  auto& session = context.overlay_session;
  std::erase_if(session.windows, [window](const OverlayWindowEntry& entry) {
    return entry.window == window && entry.generation == 0;
  });
  session.active = !session.windows.empty();
  window->deleteLater();
}

void forget_window(state::AppContext& context, std::uint64_t generation) {
  auto& session = context.overlay_session;
  for (auto& entry : session.windows)
    if (entry.generation <= generation) entry.generation = 0;
  if (session.release_owed == generation) session.release_owed.reset();
}

std::uint64_t largest_held_generation(const state::AppContext& context) {
  std::uint64_t largest = 0;
  for (const auto& entry : context.overlay_session.windows) largest = std::max(largest, entry.generation);
  return largest;
}

void reveal_generation_windows(state::AppContext& context, std::uint64_t generation) {
  for (const auto& entry : context.overlay_session.windows) {
    if (entry.generation != generation) continue;
    if (AreaOverlay* overlay = overlay_of(entry.window)) overlay->show_overlay(entry.activate);
  }
}


}  // namespace marvokel::capture
