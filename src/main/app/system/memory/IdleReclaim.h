#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>

namespace marvokel::state {
struct AppContext;
}

// Giving memory back while the app sits idle in the tray: a while after the
// last window closed, if nothing is open, captured, recorded or tested, the
// editor's caches are emptied, the prewarmed capture overlay windows are
// re-created and the allocator returns free pages. UI thread only.
namespace marvokel::memory {

inline constexpr std::chrono::milliseconds kIdleReclaimDelay{5000};

// The allocator call of this platform: malloc_trim(0).
void trim_malloc_heap();

// Few heaps for all threads, so that what the job pool's captures leave
// behind can be given back (see platform::limitAllocatorHeaps). At the
// start, before any other thread.
void limit_malloc_heaps();

// What the reclaim asks of parts of the app that own the memory. Empty
// hooks stand for parts not in this build (no caches, no overlay to open).
struct ReclaimHooks {
  // Empties the editor preview raster's caches and releases their images.
  std::function<void()> clear_preview_caches;
  // Opens a fresh hidden prewarmed area overlay window in the session.
  std::function<void()> open_prewarmed_overlay;
  // Asks the allocator to give free pages back to the system.
  std::function<void()> release_free_memory = trim_malloc_heap;
};

struct IdleReclaimState {
  std::uint64_t generation = 0;  // only the task scheduled last may act
  bool busy = false;             // while the overlay windows are re-created
  std::chrono::milliseconds delay = kIdleReclaimDelay;
  ReclaimHooks hooks;
  // Pending tasks die with the state.
  std::unique_ptr<QObject> timers = std::make_unique<QObject>();
};

// After every window close, at the end of the launch and when a capture
// overlay session ends. Nothing before the application state exists or
// while busy; otherwise supersedes every earlier task and, when the app is
// idle now, schedules the reclaim after the delay.
void schedule_idle_reclaim(state::AppContext& context);

// Not quitting, recording or capturing, no tray menu, no timer or scroll
// capture, microphone test or devices camera preview, and no open window
// besides the prewarmed overlays and the one anchor window.
bool reclaim_eligible(state::AppContext& context);

// The delayed task: acts only when `generation` is still the newest and the
// app is still idle.
void reclaim_task(state::AppContext& context, std::uint64_t generation);

}  // namespace marvokel::memory
